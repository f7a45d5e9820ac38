#pragma once

#include "core/user_defaults.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillet {

// User defaults kept in one JSON file per suite under $XDG_CONFIG_HOME/quillet/:
// {"key": {"type": "bool|int|double|string|data|list", "value": ...}}, data as base64.
// Each change is written on its own under a lock file, after reading the file afresh, so that
// processes sharing a suite (every profile shares the standard one) never drop each other's keys.
// Values are read from memory: another process's changes show up at this one's next write.
class FileUserDefaults : public UserDefaults {
    Q_OBJECT

public:
    static inline const QString standardSuiteName = QStringLiteral("studio.velmora.quillet");

    // $XDG_CONFIG_HOME/quillet
    static QString folder();
    // The standard suite, with the launch arguments in front as a read-only domain. The first
    // argument is the program, as QCoreApplication::arguments() gives it.
    static std::unique_ptr<FileUserDefaults> standard(const QStringList& arguments);
    // A suite of its own ("studio.velmora.quillet.<profile>"), or nothing when the name cannot
    // name one: empty, anything but letters, digits, '.', '_' and '-', or the standard suite's name.
    static std::unique_ptr<FileUserDefaults> suite(const QString& name);
    // The launch keys of the command line as string values (see LaunchArguments). The first
    // argument is the program and is skipped.
    static QHash<QString, QString> argumentDomain(const QStringList& arguments);

    explicit FileUserDefaults(const QString& filePath, QHash<QString, QString> arguments = {},
                              QObject* parent = nullptr);

    QString filePath() const { return path_; }

    std::optional<Value> value(const QString& key) const override;
    void setValue(const QString& key, const Value& value) override;
    void remove(const QString& key) override;
    bool isSaved(const QString& key) const override { return !unsaved_.contains(key); }

private:
    // Writes one key's new entry (none removes it) into the file as it is now on disk.
    void update(const QString& key, const std::optional<QJsonObject>& entry);
    std::optional<QJsonObject> readFile() const;
    void adopt(const QJsonObject& next);
    std::optional<Value> storedValue(const QJsonObject& entries, const QString& key) const;

    QString path_;
    QHash<QString, QString> arguments_;
    QJsonObject entries_;
    // Keys whose last change could not be written to the file.
    QSet<QString> unsaved_;
};

} // namespace quillet
