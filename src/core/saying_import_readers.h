#pragma once

// The readers behind SayingImport::drafts(), shared between its source files.

#include "saying.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillet::SayingImport::detail {

// Each reader gives nothing when the text is not of its form. The clippings reader takes CR LF,
// CR and LF line ends; the others are given line feeds only.
std::optional<QList<SayingDraft>> json(const QString& text);
std::optional<QList<SayingDraft>> kindle(QStringView text);
std::optional<QList<SayingDraft>> csv(const QString& text);
// Reads any text.
QList<SayingDraft> plain(const QString& text);

} // namespace quillet::SayingImport::detail
