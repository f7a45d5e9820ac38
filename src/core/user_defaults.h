#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace quillet {

// A persistent store of small typed values under string keys (settings and the model's state).
// Main thread only. Typed reads are strict: a value stored with another type reads as absent.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    using Value = std::variant<bool, qint64, double, QString, QByteArray, QStringList>;

    using QObject::QObject;

    // The value under the key as it is seen (an implementation may put a read-only domain first).
    virtual std::optional<Value> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const Value& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Whether what was last set or removed under the key is what a restart would read: false
    // after a write of the key that failed, until a later write of it succeeds. Always true for
    // values held in memory only.
    virtual bool isSaved(const QString& /*key*/) const { return true; }

    bool contains(const QString& key) const { return value(key).has_value(); }
    std::optional<bool> boolean(const QString& key) const;
    // A whole number or a double.
    std::optional<double> number(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    void setBool(const QString& key, bool value) { setValue(key, Value(value)); }
    void setDouble(const QString& key, double value) { setValue(key, Value(value)); }
    void setString(const QString& key, const QString& value) { setValue(key, Value(value)); }
    void setData(const QString& key, const QByteArray& value) { setValue(key, Value(value)); }

signals:
    // The value seen under the key changed (set to another value, or removed).
    void changed(const QString& key);
};

// Keeps the values in memory only; for tests and for code that must not touch the user's files.
class MemoryUserDefaults : public UserDefaults {
    Q_OBJECT

public:
    using UserDefaults::UserDefaults;

    std::optional<Value> value(const QString& key) const override;
    void setValue(const QString& key, const Value& value) override;
    void remove(const QString& key) override;

    // Every key set or removed, in call order, equal values included (tests check what was written).
    const QStringList& writes() const { return writes_; }

private:
    QHash<QString, Value> values_;
    QStringList writes_;
};

} // namespace quillet
