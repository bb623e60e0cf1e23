#pragma once
#include <QByteArray>
#include <QStringView>
#include <cstdint>

// One compact JSON object written straight into a buffer kept from line to line: what the scan
// listing prints per row, without building a QJsonObject and a document for each. The bytes are
// those QJsonDocument::Compact writes (its escapes, UTF-8 as is); the caller adds the fields in
// the order a QJsonObject holds them, sorted by key. A lone UTF-16 half becomes U+FFFD.
class cli_json_line_c {
 public:
  void begin();
  void field(const char* key, int64_t value);
  void field(const char* key, bool value);
  void field(const char* key, QStringView value);
  void field(const char* key, const char* value) = delete;  // would pick the bool one
  // The object, closed, with no line end.
  const QByteArray& end();

 private:
  void key(const char* name);
  QByteArray text_;
};

// Appends `text` as a JSON string (quotes included) to `out`.
void json_string_into(QByteArray& out, QStringView text);
