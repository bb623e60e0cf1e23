#include "results/pages/output_question.h"

#include "results/output_check.h"
#include "results/pages/page_message.h"
#include "text/language.h"

// Runs output_refusal against the volume being recovered. The same-volume warning becomes a Yes/No
// question; any other refusal becomes a plain message showing the path and the source.
bool output_allowed(QWidget* parent, const QString& path, const std::optional<volume_item_s>& volume) {
  // With no volume there is no source to clash with, so every path is allowed.
  if (!volume) return true;
  const output_source_s source = output_source_of_volume(*volume);
  const failure_s refused = output_refusal(path, source);
  if (!refused.failed()) return true;
  if (refused.key == "recovery_same_volume_warning")
    return page_message(parent, language_text(refused.key), QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No) == QMessageBox::Yes;
  page_message(parent, language_text(refused.key).arg(path, source.name));
  return false;
}
