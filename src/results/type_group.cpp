#include "results/type_group.h"

#include <QHash>
#include <array>

namespace {

struct group_s {
  type_group_e group;
  const char* name;
  const char* key;
  const char* extensions;  // space-separated, lower case
};

// The one table of extensions: what users and the deep scan's types call these kinds of files.
constexpr std::array<group_s, type_group_count> groups{{
    {type_group_e::pictures, "pictures", "filter_type_pictures",
     "jpg jpeg jpe jfif png gif bmp dib tif tiff webp heic heif avif ico cur psd xcf svg tga pcx emf wmf "
     "raw cr2 cr3 crw nef nrw arw srf sr2 orf rw2 dng raf pef srw x3f kdc dcr mrw erf 3fr"},
    {type_group_e::documents, "documents", "filter_type_documents",
     "doc docx docm dot dotx xls xlsx xlsm xlt ppt pptx pptm pps ppsx odt ods odp odg rtf pdf txt text csv "
     "tsv "
     "md htm html xhtml xml json ps eps tex wpd wps pub vsd epub mobi azw chm djvu one msg eml mbox ole"},
    {type_group_e::audio, "audio", "filter_type_audio",
     "mp3 wav flac ogg oga opus m4a m4b aac wma aif aiff aifc mid midi ape amr au snd ra wv ac3 dts"},
    {type_group_e::video, "video", "filter_type_video",
     "mp4 m4v mov avi mkv webm wmv flv f4v mpg mpeg mpe m2v mts m2ts ts 3gp 3g2 vob ogv asf rm rmvb divx"},
    {type_group_e::archives, "archives", "filter_type_archives",
     "zip rar 7z tar gz tgz bz2 tbz tbz2 xz txz zst lz lzma lzh lha z cab iso img arj cpio deb rpm jar apk "
     "dmg"},
    {type_group_e::other, "other", "filter_type_other", ""},
}};

const QHash<QString, type_group_e>& extension_table() {
  static const QHash<QString, type_group_e> table = [] {
    QHash<QString, type_group_e> t;
    for (const group_s& g : groups)
      for (const QString& extension : QString::fromLatin1(g.extensions).split(u' ', Qt::SkipEmptyParts))
        t.insert(extension, g.group);
    return t;
  }();
  return table;
}

}  // namespace

type_group_e type_group_of(const QString& extension) {
  return extension_table().value(extension, type_group_e::other);
}

QString type_group_name(type_group_e group) { return QString::fromLatin1(groups[size_t(group)].name); }

bool type_group_from_name(const QString& name, type_group_e* group) {
  for (const group_s& g : groups) {
    if (name.compare(QLatin1String(g.name), Qt::CaseInsensitive) != 0) continue;
    *group = g.group;
    return true;
  }
  return false;
}

QByteArray type_group_key(type_group_e group) { return groups[size_t(group)].key; }
