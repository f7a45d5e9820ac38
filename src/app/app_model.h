#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace quillet {

class SayingModel;
class UserDefaults;

// Builds the core model over the data folder and the defaults of the launch's profile.
namespace AppModel {

struct Home {
    std::unique_ptr<SayingModel> model;
    QString folder;                             // the data folder
    UserDefaults* defaults = nullptr;           // the profile's suite or the standard defaults
    std::unique_ptr<UserDefaults> profileSuite; // owns the profile's suite when there is one
};

// Profile names are used in folder, file and bus names, so only these are accepted.
bool isValidProfile(const QString& profile);

// The profile named in the standard defaults: nothing for none or an empty name.
std::optional<QString> profile(const UserDefaults& standard);

// The language of the shipped collections: the first of the program's own localizations.
QString language();

// The data folder is Quillet/ in the data location, or Quillet-<profile> beside it; the model's
// defaults are the suite "studio.velmora.quillet.<profile>", or the standard defaults when the
// suite cannot be opened or no profile is named.
Home make(UserDefaults& standard);

} // namespace AppModel

} // namespace quillet
