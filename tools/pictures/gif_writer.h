#pragma once
#include <QImage>
#include <QList>
#include <QString>

// Writes frames of one size as a looping animated GIF (one 256-colour palette for all frames,
// `delay_cs` hundredths of a second per frame). Returns false when the file cannot be written.
bool write_gif(const QString& path, const QList<QImage>& frames, int delay_cs);
