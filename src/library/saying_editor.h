#pragma once

#include "core/saying.h"

#include "library/sheet.h"

#include <optional>

class QPushButton;

namespace quillet {

class SayingFields;
class SayingModel;
class UserDefaults;

// The sheet in which the user writes a new saying or changes one of theirs: the saying fields
// over a draft of its own, "Cancel" (Escape) and "Keep it" (Return, only while the draft has
// words). Nothing reaches the model before "Keep it"; closing in any other way drops the draft.
class SayingEditor : public Sheet {
    Q_OBJECT
public:
    static constexpr int width = 420;

    // `existing` is the saying to change, none for a new one. `standard` is the standard defaults
    // (whether the fields' extra details are open); it must outlive the sheet.
    SayingEditor(std::optional<Saying> existing, SayingModel& model, UserDefaults& standard, QWidget* parent);

    const SayingDraft& draft() const { return draft_; }
    const std::optional<Saying>& existing() const { return existing_; }
    SayingFields* fields() const { return fields_; }
    QPushButton* keepButton() const { return keep_; }

    // Files the draft (as a new saying or over the existing one) and closes; does nothing while
    // the draft has no words.
    void save();

private:
    std::optional<Saying> existing_;
    SayingModel& model_;
    SayingDraft draft_;
    SayingFields* fields_ = nullptr;
    QPushButton* keep_ = nullptr;
};

} // namespace quillet
