#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>
#include <utility>

namespace lanora::platform {

// The program's own registry: two roots of keys holding typed values, the way the settings,
// tariffs and saved sessions are kept. Keys are backslash paths
// ("Software\\Lanora\\Server\\Prepaid"), matched without regard to case like the registry
// they stand for; value names likewise. Values and sub-keys enumerate in creation order.
// Backed by one SQLite file with a transaction per change and synchronous writes, so a
// process killed mid-write never loses or tears a value that was reported written.
// Main thread only.
enum class RegRoot { LocalMachine, CurrentUser };
enum class RegType { DWord = 4, String = 1, Binary = 3, QWord = 11 };

// Reading a value as another type than it was written with. The settings loader stops at
// such a value and reports it.
class RegistryTypeError : public std::runtime_error {
public:
    RegistryTypeError(const QString& key, const QString& name, RegType stored, RegType wanted);
    QString key, name;
    RegType stored, wanted;
};

class Registry {
public:
    // Opens (creating when missing) the store in the given file; see isOpen().
    explicit Registry(const QString& file);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    bool isOpen() const;
    QString lastError() const;

    // The empty key is the root itself: it always exists and cannot be deleted. Deleting a
    // key takes its values and sub-keys with it and gives false when the key is absent.
    bool keyExists(RegRoot root, const QString& key) const;
    bool createKey(RegRoot root, const QString& key); // and its missing parents
    bool deleteKey(RegRoot root, const QString& key);
    QStringList subKeys(RegRoot root, const QString& key) const;    // direct children, by creation
    QStringList valueNames(RegRoot root, const QString& key) const; // by creation

    bool valueExists(RegRoot root, const QString& key, const QString& name) const;
    std::optional<RegType> valueType(RegRoot root, const QString& key, const QString& name) const;
    bool deleteValue(RegRoot root, const QString& key, const QString& name); // false when absent

    // Writes create the key when missing and replace a value of the same name (whatever its
    // type; an overwritten value keeps its place in the enumeration).
    bool writeDWord(RegRoot root, const QString& key, const QString& name, quint32 value);
    bool writeQWord(RegRoot root, const QString& key, const QString& name, qint64 value);
    bool writeString(RegRoot root, const QString& key, const QString& name, const QString& value);
    bool writeBinary(RegRoot root, const QString& key, const QString& name,
                     const QByteArray& value);

    // Reads give nothing when the value is absent and throw RegistryTypeError when it is
    // stored with another type.
    std::optional<quint32> readDWord(RegRoot root, const QString& key, const QString& name) const;
    std::optional<qint64> readQWord(RegRoot root, const QString& key, const QString& name) const;
    std::optional<QString> readString(RegRoot root, const QString& key, const QString& name) const;
    std::optional<QByteArray> readBinary(RegRoot root, const QString& key,
                                         const QString& name) const;

    // Groups several writes into one durable change: all of them land or none does.
    // Batches nest; only the outermost commit makes the change durable.
    class Batch {
    public:
        explicit Batch(Registry& r);
        ~Batch(); // rolls back unless committed
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        bool commit();

    private:
        Registry& r_;
        bool started_ = false;
        bool done_ = false;
    };

private:
    QString connection_;
    mutable QString error_;

    QSqlDatabase db() const;
    std::optional<QSqlQuery> exec(const QString& sql, const QVariantList& args = {}) const;
    std::optional<qint64> ensureKey(RegRoot root, const QString& key);
    std::optional<std::pair<RegType, QVariant>> readValue(RegRoot root, const QString& key,
                                                          const QString& name) const;
    std::optional<QVariant> readTyped(RegRoot root, const QString& key, const QString& name,
                                      RegType wanted) const;
    bool writeValue(RegRoot root, const QString& key, const QString& name, RegType type,
                    const QVariant& data);
    QStringList names(const QString& sql, RegRoot root, const QString& key) const;
    friend class Batch;
};

// The program's key below each root.
inline const QString ServerKey = QStringLiteral("Software\\Lanora\\Server");

} // namespace lanora::platform
