/*
 * Chooses the data folder and the defaults for the launch's profile and builds the model over
 * them. make() starts from the standard places, replaces them when a profile is named, and creates
 * the folder before the two stores are given their files in it. It does not check the profile name
 * itself, so isValidProfile() has to be asked before.
 */
#include "app_model.h"

#include "core/clock.h"
#include "core/collection_store.h"
#include "core/data_folder.h"
#include "core/logging.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "platform/file_user_defaults.h"

#include <QDir>
#include <QFileInfo>

namespace quillet::AppModel {

bool isValidProfile(const QString& profile)
{
    return isValidProfileName(profile);
}

std::optional<QString> profile(const UserDefaults& standard)
{
    const std::optional<QString> name = standard.string(QStringLiteral("profile"));
    if (!name || name->isEmpty())
        return std::nullopt;
    return name;
}

QString language()
{
    return QStringLiteral("en");
}

Home make(UserDefaults& standard)
{
    Home home;
    const QString defaultFile = SayingStore::defaultFileURL();
    home.folder = QFileInfo(defaultFile).absolutePath();
    home.defaults = &standard;

    if (const std::optional<QString> name = profile(standard)) {
        // The last folder is replaced, not extended: with the profile "work", /data/Quillet gives
        // the parent /data and then /data/Quillet-work.
        home.folder = QDir(QFileInfo(home.folder).absolutePath()).filePath(QStringLiteral("Quillet-") + *name);
        if (auto suite = FileUserDefaults::suite(FileUserDefaults::standardSuiteName + QLatin1Char('.') + *name)) {
            // The pointer is taken before the move: afterwards `suite` is null, while the object
            // itself stays where it was, owned by `home`.
            home.defaults = suite.get();
            home.profileSuite = std::move(suite);
        }
    }

    QString error;
    if (!makeDataFolder(home.folder, &error))
        qCCritical(lcApp, "Could not make the data folder private: %s", qUtf8Printable(error));
    auto store = std::make_unique<SayingStore>(QDir(home.folder).filePath(QStringLiteral("sayings.json")));
    auto collections = std::make_unique<CollectionStore>(
        CollectionStore::bundledLibrary(language()), QDir(home.folder).filePath(QStringLiteral("collections.json")));
    home.model = std::make_unique<SayingModel>(std::move(store), std::move(collections), *home.defaults, clock::now(),
                                               SayingModel::randomPicker());
    return home;
}

} // namespace quillet::AppModel
