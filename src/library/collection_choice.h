#pragma once

#include "core/saying.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// Which of the user's own sayings go into a collection they make, and whether it can be made.
namespace quillet::CollectionChoice {

// Every own saying, resting ones too, newest first by when it was added (sayings added at the
// same moment keep the store's order); with a theme, only those that carry exactly that theme.
QList<Saying> candidates(const QList<Saying>& sayings, const std::optional<QString>& theme);

// The candidates not left out, in candidate order.
QList<Saying> chosen(const QList<Saying>& candidates, const QSet<QUuid>& leftOut);

enum class Readiness {
    ready,
    noName, // the name is empty once white space and line breaks are trimmed
    nothingChosen,
    tooMany, // more than a collection file may hold: every reader would refuse the file
};

Readiness readiness(const QString& name, qsizetype chosenCount);

} // namespace quillet::CollectionChoice
