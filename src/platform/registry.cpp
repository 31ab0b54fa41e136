/*
 * Keeps a hierarchical registry of typed values in an SQLite database through Qt SQL, with one
 * named connection per Registry object. Keys are rows of reg_key linked by parent ids below one
 * root row per RegRoot, and values are rows of reg_value found by key id and folded name. Every
 * query goes through exec, which keeps the driver's error text in error_. Key paths and value
 * names are folded before each lookup. createKey, deleteKey and writeValue each run inside a Batch
 * savepoint so that their several statements succeed or fail together. Typed reads throw
 * RegistryTypeError when the stored type differs.
 */
#include "platform/registry.h"

#include <QSqlError>

namespace lanora::platform {

namespace {

// Each key is a row under its parent; every root has a row of its own with the empty path.
// `path` is the whole key folded to one case, the lookup the callers make; `name` keeps the
// spelling the key was created with. Values and keys enumerate by id, which only grows, so
// the order is the order of creation and an overwrite (an UPDATE) keeps its place.
const char* const Schema[] = {
    "PRAGMA journal_mode = WAL",
    "PRAGMA synchronous = FULL",
    "PRAGMA foreign_keys = ON",
    "CREATE TABLE IF NOT EXISTS reg_key ("
    " id INTEGER PRIMARY KEY,"
    " root INTEGER NOT NULL,"
    " parent INTEGER REFERENCES reg_key(id),"
    " path TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " UNIQUE (root, path))",
    "CREATE INDEX IF NOT EXISTS reg_key_parent ON reg_key(parent)",
    "CREATE TABLE IF NOT EXISTS reg_value ("
    " id INTEGER PRIMARY KEY,"
    " key_id INTEGER NOT NULL REFERENCES reg_key(id),"
    " folded TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " type INTEGER NOT NULL,"
    " data,"
    " UNIQUE (key_id, folded))",
};

// Every key and value lookup goes through this one folding.
QString fold(const QString& name) {
    // Unicode case folding, so "Server" and "SERVER" both become "server".
    return name.toCaseFolded();
}

// Key paths tolerate leading, trailing and doubled backslashes ("Software\\Lanora\\Server\\").
QStringList keyParts(const QString& key) {
    // For example, "\\Software\\\\Lanora\\" gives ["Software", "Lanora"].
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

QString foldedPath(const QString& key) {
    // Rejoins the parts with single backslashes before folding, so "\\Software\\\\Lanora\\" and
    // "software\\lanora" name the same row; an empty or all-backslash key gives "", the root row.
    return fold(keyParts(key).join(QLatin1Char('\\')));
}

// Qt binds a null string as SQL NULL, which would never match the root's empty path or the
// unnamed value; bind such strings as the empty text instead.
QVariant text(const QString& s) {
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

QString typeName(RegType t) {
    switch (t) {
    case RegType::DWord:
        return QStringLiteral("DWORD");
    case RegType::String:
        return QStringLiteral("SZ");
    case RegType::Binary:
        return QStringLiteral("BINARY");
    case RegType::QWord:
        return QStringLiteral("QWORD");
    }
    // A type code outside the enum, as read from the database, is shown as its number.
    return QString::number(int(t));
}

} // namespace

RegistryTypeError::RegistryTypeError(const QString& key_, const QString& name_, RegType stored_,
                                     RegType wanted_)
    : std::runtime_error(QStringLiteral("Registry value \"%1\" of key \"%2\" is stored as %3, "
                                        "not as %4")
                             .arg(name_, key_, typeName(stored_), typeName(wanted_))
                             .toStdString()),
      key(key_), name(name_), stored(stored_), wanted(wanted_) {}

Registry::Registry(const QString& file)
    : connection_(QStringLiteral("lanora.registry.%1").arg(quintptr(this), 0, 16)) {
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    d.setDatabaseName(file);
    // Another Registry object on the same file may hold the write lock for a moment.
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // On failure the object stays constructed but closed; every exec then returns nullopt, and
    // error_ keeps the reason.
    if (!d.open()) {
        error_ = d.lastError().text();
        return;
    }
    bool ok = true;
    for (const char* statement : Schema)
        ok = ok && exec(QString::fromLatin1(statement)).has_value();
    // INSERT OR IGNORE with UNIQUE (root, path) creates each root row only once, so reopening an
    // existing file adds nothing.
    for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser})
        ok = ok && exec(QStringLiteral("INSERT OR IGNORE INTO reg_key (root, parent, path, name) "
                                       "VALUES (?, NULL, '', '')"),
                        {int(root)})
                       .has_value();
    if (!ok)
        d.close(); // isOpen() now tells the caller; lastError() says why
}

Registry::~Registry() {
    {
        // The inner scope destroys this handle before removeDatabase; Qt warns about removing a
        // connection that is still referenced.
        QSqlDatabase d = db();
        d.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

QSqlDatabase Registry::db() const {
    // open = false keeps database() from reopening a connection that the constructor closed after
    // a failure.
    return QSqlDatabase::database(connection_, false);
}

bool Registry::isOpen() const {
    return db().isOpen();
}

QString Registry::lastError() const {
    return error_;
}

std::optional<QSqlQuery> Registry::exec(const QString& sql, const QVariantList& args) const {
    const QSqlDatabase d = db();
    if (!d.isOpen())
        return std::nullopt; // lastError() still says why it could not be opened
    QSqlQuery q(d);
    // Rows are read only once, in order, through next(), so the driver need not keep earlier rows.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        error_ = q.lastError().text();
        return std::nullopt;
    }
    // Positional binding: args must follow the order of the "?" placeholders in sql.
    for (const QVariant& a : args)
        q.addBindValue(a);
    if (!q.exec()) {
        error_ = q.lastError().text();
        return std::nullopt;
    }
    return q;
}

// --- keys ---

bool Registry::keyExists(RegRoot root, const QString& key) const {
    auto q = exec(QStringLiteral("SELECT 1 FROM reg_key WHERE root = ? AND path = ?"),
                  {int(root), text(foldedPath(key))});
    // The path is folded, so "SOFTWARE\\Lanora" finds a key created as "Software\\Lanora".
    return q && q->next();
}

std::optional<qint64> Registry::ensureKey(RegRoot root, const QString& key) {
    // Walks down from the root row one part at a time. For "Software\\Lanora" it looks up
    // "software", then "software\\lanora", inserting each missing row with the previous id as its
    // parent. The name column keeps the caller's spelling of that part, while an existing row
    // keeps the spelling it was created with.
    const QStringList parts = keyParts(key);
    auto q =
        exec(QStringLiteral("SELECT id FROM reg_key WHERE root = ? AND path = ''"), {int(root)});
    if (!q || !q->next())
        return std::nullopt;
    qint64 id = q->value(0).toLongLong();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString path = fold(parts.first(i + 1).join(QLatin1Char('\\')));
        auto found = exec(QStringLiteral("SELECT id FROM reg_key WHERE root = ? AND path = ?"),
                          {int(root), path});
        if (!found)
            return std::nullopt;
        if (found->next()) {
            id = found->value(0).toLongLong();
            continue;
        }
        auto added = exec(QStringLiteral("INSERT INTO reg_key (root, parent, path, name) "
                                         "VALUES (?, ?, ?, ?)"),
                          {int(root), id, path, parts[i]});
        if (!added)
            return std::nullopt;
        // The new row's id becomes the parent of the next part, or the result after the last part.
        id = added->lastInsertId().toLongLong();
    }
    return id;
}

bool Registry::createKey(RegRoot root, const QString& key) {
    Batch change(*this);
    // If ensureKey fails after inserting some parents, commit is skipped and the Batch destructor
    // rolls those rows back.
    return ensureKey(root, key) && change.commit();
}

bool Registry::deleteKey(RegRoot root, const QString& key) {
    const QString path = foldedPath(key);
    // A folded path is empty for "" or for backslashes only, both of which name the root row.
    if (path.isEmpty()) {
        error_ = QStringLiteral("A registry root cannot be deleted");
        return false;
    }
    Batch change(*this);
    auto q = exec(QStringLiteral("SELECT id FROM reg_key WHERE root = ? AND path = ?"),
                  {int(root), path});
    // A missing key gives false without setting error_; the Batch is left uncommitted and its
    // destructor rolls it back.
    if (!q || !q->next())
        return false;
    const qint64 id = q->value(0).toLongLong();
    // The recursive CTE collects the key and all of its descendants by following parent links.
    const QString doomed =
        QStringLiteral("WITH RECURSIVE doomed (id) AS (SELECT ? UNION ALL "
                       "SELECT k.id FROM reg_key k JOIN doomed d ON k.parent = d.id) ");
    // The WITH clause belongs to a single statement, so it is repeated in front of each DELETE,
    // with both binding the same id. Values go first because their key_id references the key rows,
    // and foreign_keys is on.
    return exec(doomed +
                    QStringLiteral("DELETE FROM reg_value WHERE key_id IN (SELECT id FROM doomed)"),
                {id}) &&
           exec(doomed + QStringLiteral("DELETE FROM reg_key WHERE id IN (SELECT id FROM doomed)"),
                {id}) &&
           change.commit();
}

QStringList Registry::names(const QString& sql, RegRoot root, const QString& key) const {
    QStringList result;
    // sql must take the root and then the path as its two placeholders and return names in column
    // 0; a failed query gives an empty list.
    auto q = exec(sql, {int(root), text(foldedPath(key))});
    while (q && q->next())
        result << q->value(0).toString();
    return result;
}

QStringList Registry::subKeys(RegRoot root, const QString& key) const {
    // Children are ordered by id, that is by creation, and are returned with their stored
    // spelling.
    return names(QStringLiteral("SELECT c.name FROM reg_key c JOIN reg_key p ON c.parent = p.id "
                                "WHERE p.root = ? AND p.path = ? ORDER BY c.id"),
                 root, key);
}

QStringList Registry::valueNames(RegRoot root, const QString& key) const {
    return names(QStringLiteral("SELECT v.name FROM reg_value v JOIN reg_key k ON v.key_id = k.id "
                                "WHERE k.root = ? AND k.path = ? ORDER BY v.id"),
                 root, key);
}

// --- values ---

std::optional<std::pair<RegType, QVariant>> Registry::readValue(RegRoot root, const QString& key,
                                                                const QString& name) const {
    // UNIQUE (key_id, folded) allows at most one matching row. The unnamed value is the empty
    // name, bound as empty text by text().
    auto q = exec(QStringLiteral("SELECT v.type, v.data FROM reg_value v "
                                 "JOIN reg_key k ON v.key_id = k.id "
                                 "WHERE k.root = ? AND k.path = ? AND v.folded = ?"),
                  {int(root), text(foldedPath(key)), text(fold(name))});
    if (!q || !q->next())
        return std::nullopt;
    return std::pair{RegType(q->value(0).toInt()), q->value(1)};
}

std::optional<QVariant> Registry::readTyped(RegRoot root, const QString& key, const QString& name,
                                            RegType wanted) const {
    auto value = readValue(root, key, name);
    if (!value)
        return std::nullopt;
    // A mismatch throws rather than converting, so for example a DWORD read with readString raises
    // an error that names both types.
    if (value->first != wanted)
        throw RegistryTypeError(key, name, value->first, wanted);
    return value->second;
}

bool Registry::valueExists(RegRoot root, const QString& key, const QString& name) const {
    // Goes through readValue, not readTyped, so it never throws, whatever the stored type.
    return valueType(root, key, name).has_value();
}

std::optional<RegType> Registry::valueType(RegRoot root, const QString& key,
                                           const QString& name) const {
    auto value = readValue(root, key, name);
    return value ? std::optional(value->first) : std::nullopt;
}

bool Registry::deleteValue(RegRoot root, const QString& key, const QString& name) {
    // A single statement needs no Batch. When the key is missing, the subquery gives NULL and
    // matches no row, so the result is false, as it is for a missing value or a failed query.
    auto q = exec(QStringLiteral("DELETE FROM reg_value WHERE folded = ? AND key_id = "
                                 "(SELECT id FROM reg_key WHERE root = ? AND path = ?)"),
                  {text(fold(name)), int(root), text(foldedPath(key))});
    return q && q->numRowsAffected() > 0;
}

bool Registry::writeValue(RegRoot root, const QString& key, const QString& name, RegType type,
                          const QVariant& data) {
    Batch change(*this);
    const auto id = ensureKey(root, key);
    if (!id)
        return false;
    const QString folded = fold(name);
    // UPDATE before INSERT keeps the row's id, so an overwrite keeps its place in valueNames. The
    // type may change, and the name keeps the spelling of the first write.
    auto updated = exec(QStringLiteral("UPDATE reg_value SET type = ?, data = ? "
                                       "WHERE key_id = ? AND folded = ?"),
                        {int(type), data, *id, text(folded)});
    if (!updated)
        return false;
    // No updated row means the value does not exist yet, so it is inserted.
    if (updated->numRowsAffected() == 0 &&
        !exec(QStringLiteral("INSERT INTO reg_value (key_id, folded, name, type, data) "
                             "VALUES (?, ?, ?, ?, ?)"),
              {*id, text(folded), text(name), int(type), data}))
        return false;
    return change.commit();
}

bool Registry::writeDWord(RegRoot root, const QString& key, const QString& name, quint32 value) {
    // Widened to qint64 so that values above 2^31 - 1 stay positive; 0xFFFFFFFF is stored as
    // 4294967295, not -1.
    return writeValue(root, key, name, RegType::DWord, qint64(value));
}

bool Registry::writeQWord(RegRoot root, const QString& key, const QString& name, qint64 value) {
    return writeValue(root, key, name, RegType::QWord, value);
}

bool Registry::writeString(RegRoot root, const QString& key, const QString& name,
                           const QString& value) {
    return writeValue(root, key, name, RegType::String, text(value));
}

bool Registry::writeBinary(RegRoot root, const QString& key, const QString& name,
                           const QByteArray& value) {
    // A null array would be stored as SQL NULL; the empty blob keeps the type honest.
    return writeValue(root, key, name, RegType::Binary, value.isNull() ? QByteArray("", 0) : value);
}

std::optional<quint32> Registry::readDWord(RegRoot root, const QString& key,
                                           const QString& name) const {
    auto v = readTyped(root, key, name, RegType::DWord);
    // Narrows the stored integer back to 32 bits, returning what writeDWord wrote.
    return v ? std::optional(quint32(v->toLongLong())) : std::nullopt;
}

std::optional<qint64> Registry::readQWord(RegRoot root, const QString& key,
                                          const QString& name) const {
    auto v = readTyped(root, key, name, RegType::QWord);
    return v ? std::optional(v->toLongLong()) : std::nullopt;
}

std::optional<QString> Registry::readString(RegRoot root, const QString& key,
                                            const QString& name) const {
    auto v = readTyped(root, key, name, RegType::String);
    return v ? std::optional(v->toString()) : std::nullopt;
}

std::optional<QByteArray> Registry::readBinary(RegRoot root, const QString& key,
                                               const QString& name) const {
    auto v = readTyped(root, key, name, RegType::Binary);
    return v ? std::optional(v->toByteArray()) : std::nullopt;
}

// --- batches ---
// A batch is a savepoint: the outermost one opens the transaction and its release commits it,
// an inner one folds into its parent. Every single write runs in a batch of its own, so a
// write that fails half-way leaves nothing behind, inside a caller's batch or not.

Registry::Batch::Batch(Registry& r) : r_(r) {
    // Every batch uses the same savepoint name; SQLite's ROLLBACK TO and RELEASE act on the most
    // recent savepoint with that name, so nested batches behave as a stack. If this fails, for
    // example on a closed database, commit() returns false.
    started_ = r_.exec(QStringLiteral("SAVEPOINT batch")).has_value();
}

Registry::Batch::~Batch() {
    if (started_ && !done_) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it,
        // which ends the transaction when this is the outermost batch.
        r_.exec(QStringLiteral("ROLLBACK TO batch"));
        r_.exec(QStringLiteral("RELEASE batch"));
    }
}

bool Registry::Batch::commit() {
    if (!started_ || done_)
        return false;
    // If RELEASE fails, done_ stays false and the destructor rolls the changes back.
    done_ = r_.exec(QStringLiteral("RELEASE batch")).has_value();
    return done_;
}

} // namespace lanora::platform
