/*
 * Tests Registry, a file-backed store of typed values (DWord, QWord, String, Binary) under
 * backslash-separated key paths in two separate roots. Keys and value names match without case,
 * keep their first spelling, and enumerate in creation order; reading a value as another type
 * throws RegistryTypeError with the details. A Batch groups writes that land together on commit or
 * are dropped, and a nested batch folds into the outer one. Several instances on one file see each
 * other's writes, and a writer forked and killed with SIGKILL must leave every write it reported
 * whole.
 */
#include "platform/registry.h"

#include "support/temp_home.h"
#include "support/text.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <limits>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace lanora::platform;

namespace {

constexpr RegRoot HKLM = RegRoot::LocalMachine;
constexpr RegRoot HKCU = RegRoot::CurrentUser;

using lanora::test::s;

class RegistryTest : public ::testing::Test {
protected:
    lanora::test::TempHome home;
    // The store file lives in a fresh temporary home, so each test starts with no registry file.
    QString file = home.file(QStringLiteral("registry.db"));
};

TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheFile) {
    // Each byte comes from i * 37, so a wrong length or byte order shows.
    QByteArray record(2072, '\0');
    for (int i = 0; i < record.size(); ++i)
        record[i] = char(i * 37);
    // The text holds non-ASCII characters and an embedded zero, so the round trip must keep the
    // characters after the zero.
    const QString text = s("Caf\xc3\xa9 \xe2\x82\xac") + QChar(0) + QStringLiteral("after zero");
    {
        // The writer lives in its own scope and is destroyed before a second instance reads the
        // file.
        Registry reg(file);
        ASSERT_TRUE(reg.isOpen()) << reg.lastError().toStdString();
        const QString key = ServerKey + QStringLiteral("\\Settings");
        EXPECT_TRUE(reg.writeDWord(HKLM, key, QStringLiteral("Zero"), 0));
        EXPECT_TRUE(reg.writeDWord(HKLM, key, QStringLiteral("Max"), 0xFFFFFFFFu));
        EXPECT_TRUE(
            reg.writeQWord(HKLM, key, QStringLiteral("Low"), std::numeric_limits<qint64>::min()));
        EXPECT_TRUE(
            reg.writeQWord(HKLM, key, QStringLiteral("High"), std::numeric_limits<qint64>::max()));
        EXPECT_TRUE(reg.writeString(HKLM, key, QStringLiteral("Text"), text));
        EXPECT_TRUE(reg.writeString(HKLM, key, QStringLiteral("NoText"), QString()));
        EXPECT_TRUE(reg.writeBinary(HKLM, key, QStringLiteral("Record"), record));
        EXPECT_TRUE(reg.writeBinary(HKLM, key, QStringLiteral("NoBytes"), QByteArray()));
        // A null name writes the key's unnamed value, which the empty name later reads.
        EXPECT_TRUE(reg.writeString(HKLM, key, QString(), QStringLiteral("unnamed")));
    }
    Registry reg(file);
    // The read path has leading and trailing backslashes and still names the key written under
    // ServerKey.
    const QString key = QStringLiteral("\\Software\\Lanora\\Server\\Settings\\");
    EXPECT_EQ(reg.readDWord(HKLM, key, QStringLiteral("Zero")), 0u);
    EXPECT_EQ(reg.readDWord(HKLM, key, QStringLiteral("Max")), 0xFFFFFFFFu);
    EXPECT_EQ(reg.readQWord(HKLM, key, QStringLiteral("Low")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(reg.readQWord(HKLM, key, QStringLiteral("High")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reg.readString(HKLM, key, QStringLiteral("Text")), text);
    EXPECT_EQ(reg.readString(HKLM, key, QStringLiteral("NoText")), QString());
    EXPECT_EQ(reg.readBinary(HKLM, key, QStringLiteral("Record")), record);
    EXPECT_EQ(reg.readBinary(HKLM, key, QStringLiteral("NoBytes")), QByteArray());
    EXPECT_EQ(reg.readString(HKLM, key, QStringLiteral("")), QStringLiteral("unnamed"));
    // Empty values keep their type.
    EXPECT_EQ(reg.valueType(HKLM, key, QStringLiteral("NoBytes")), RegType::Binary);
    EXPECT_EQ(reg.valueType(HKLM, key, QStringLiteral("NoText")), RegType::String);
    // A missing value reads as nullopt rather than throwing.
    EXPECT_EQ(reg.readDWord(HKLM, key, QStringLiteral("Absent")), std::nullopt);
    EXPECT_FALSE(reg.valueExists(HKLM, key, QStringLiteral("Absent")));
    // The two roots are separate stores.
    EXPECT_FALSE(reg.keyExists(HKCU, key));
    EXPECT_EQ(reg.readDWord(HKCU, key, QStringLiteral("Max")), std::nullopt);
}

TEST_F(RegistryTest, ValuesAndSubKeysEnumerateInCreationOrder) {
    const QString key = QStringLiteral("Software\\Lanora\\Server\\Settings\\Pricing\\Prepaid");
    {
        Registry reg(file);
        // Written in the order 60, 120, 30, 45, 15; after the edits below the order must be 120,
        // 30, 45, 15, 60.
        for (const char* name : {"60", "120", "30", "45", "15"})
            reg.writeBinary(HKLM, key, s(name), QByteArray(16, 'p'));
        // Overwriting, even with another type and another spelling, keeps the place...
        reg.writeDWord(HKLM, key, QStringLiteral("120"), 7);
        reg.writeString(HKLM, key, QStringLiteral("30"), QStringLiteral("x"));
        // ...while a value deleted and written again goes to the end.
        EXPECT_TRUE(reg.deleteValue(HKLM, key, QStringLiteral("60")));
        reg.writeBinary(HKLM, key, QStringLiteral("60"), QByteArray(16, 'q'));

        // Subkeys Zeta, alpha and Mid are created; alpha is deleted and Beta comes into being by
        // creating Beta\Deeper, so the list is Zeta, Mid, Beta, not sorted by name.
        for (const char* name : {"Zeta", "alpha", "Mid"})
            reg.createKey(HKLM, ServerKey + QStringLiteral("\\Banners\\") + s(name));
        reg.deleteKey(HKLM, ServerKey + QStringLiteral("\\Banners\\alpha"));
        reg.createKey(HKLM, ServerKey + QStringLiteral("\\Banners\\Beta\\Deeper"));
    }
    Registry reg(file);
    EXPECT_EQ(reg.valueNames(HKLM, key),
              QStringList({QStringLiteral("120"), QStringLiteral("30"), QStringLiteral("45"),
                           QStringLiteral("15"), QStringLiteral("60")}));
    EXPECT_EQ(reg.subKeys(HKLM, ServerKey + QStringLiteral("\\Banners")),
              QStringList({QStringLiteral("Zeta"), QStringLiteral("Mid"), QStringLiteral("Beta")}));
    // An empty path is the root, whose only subkey is Software.
    EXPECT_EQ(reg.subKeys(HKLM, QString()), QStringList({QStringLiteral("Software")}));
    // A missing key gives empty lists rather than failing.
    EXPECT_EQ(reg.valueNames(HKLM, QStringLiteral("No\\Such\\Key")), QStringList());
    EXPECT_EQ(reg.subKeys(HKLM, QStringLiteral("No\\Such\\Key")), QStringList());
}

TEST_F(RegistryTest, ReadingAnotherTypeThrowsAndSaysWhat) {
    Registry reg(file);
    const QString key = ServerKey + QStringLiteral("\\Settings");
    reg.writeDWord(HKLM, key, QStringLiteral("D"), 1);
    reg.writeQWord(HKLM, key, QStringLiteral("Q"), 1);
    reg.writeString(HKLM, key, QStringLiteral("S"), QStringLiteral("1"));
    reg.writeBinary(HKLM, key, QStringLiteral("B"), QByteArray(8, '\1'));

    struct Case {
        const char* name;
        RegType stored;
    };
    const Case cases[] = {{"D", RegType::DWord},
                          {"Q", RegType::QWord},
                          {"S", RegType::String},
                          {"B", RegType::Binary}};
    const std::pair<RegType, std::function<void(const QString&)>> readers[] = {
        {RegType::DWord, [&](const QString& n) { (void)reg.readDWord(HKLM, key, n); }},
        {RegType::QWord, [&](const QString& n) { (void)reg.readQWord(HKLM, key, n); }},
        {RegType::String, [&](const QString& n) { (void)reg.readString(HKLM, key, n); }},
        {RegType::Binary, [&](const QString& n) { (void)reg.readBinary(HKLM, key, n); }},
    };
    for (const Case& c : cases) {
        // Each stored value is read as each type: the matching reader must not throw, and every
        // other one, asked with the name in lower case, must throw RegistryTypeError giving the
        // key, the name as asked, the stored type and the wanted type.
        for (const auto& [wanted, read] : readers) {
            if (wanted == c.stored) {
                EXPECT_NO_THROW(read(s(c.name))) << c.name;
                continue;
            }
            try {
                read(s(c.name).toLower());
                // Reached only if the mismatched read didn't throw.
                ADD_FAILURE() << c.name << " read as type " << int(wanted) << " did not throw";
            } catch (const RegistryTypeError& e) {
                EXPECT_EQ(e.key, key);
                EXPECT_EQ(e.name, s(c.name).toLower());
                EXPECT_EQ(e.stored, c.stored);
                EXPECT_EQ(e.wanted, wanted);
            }
        }
    }
}

TEST_F(RegistryTest, KeysAndValueNamesMatchWithoutCaseAndKeepTheirSpelling) {
    Registry reg(file);
    ASSERT_TRUE(reg.writeDWord(HKCU, QStringLiteral("Software\\Lanora\\Server\\Settings"),
                               QStringLiteral("AutoDelete"), 1));
    // Another case and a trailing backslash still name the same key.
    const QString other = QStringLiteral("SOFTWARE\\lanora\\SERVER\\settings\\");
    EXPECT_TRUE(reg.keyExists(HKCU, other));
    EXPECT_EQ(reg.readDWord(HKCU, other, QStringLiteral("autodelete")), 1u);

    // Writing through another spelling replaces the value and keeps the first spellings.
    EXPECT_TRUE(reg.writeDWord(HKCU, other, QStringLiteral("AUTODELETE"), 0));
    // Creating an existing key under another spelling succeeds and doesn't rename it.
    EXPECT_TRUE(reg.createKey(HKCU, QStringLiteral("software\\LANORA")));
    EXPECT_EQ(reg.valueNames(HKCU, other), QStringList({QStringLiteral("AutoDelete")}));
    EXPECT_EQ(reg.readDWord(HKCU, other, QStringLiteral("AutoDelete")), 0u);
    EXPECT_EQ(reg.subKeys(HKCU, QStringLiteral("SOFTWARE")),
              QStringList({QStringLiteral("Lanora")}));

    // Non-ASCII names fold too (host names and banner files are not always ASCII).
    reg.writeString(HKCU, s("Clients\\\xc3\x89T\xc3\x89"), s("Caf\xc3\xa9"), QStringLiteral("pc"));
    EXPECT_EQ(reg.readString(HKCU, s("clients\\\xc3\xa9t\xc3\xa9"), s("CAF\xc3\x89")),
              QStringLiteral("pc"));

    EXPECT_TRUE(reg.deleteValue(HKCU, other, QStringLiteral("autoDELETE")));
    EXPECT_FALSE(reg.valueExists(HKCU, other, QStringLiteral("AutoDelete")));
    // Deleting the same value again returns false.
    EXPECT_FALSE(reg.deleteValue(HKCU, other, QStringLiteral("AutoDelete")));
}

TEST_F(RegistryTest, DeletingAKeyTakesItsWholeSubtreeAndNothingElse) {
    Registry reg(file);
    const QString clients = ServerKey + QStringLiteral("\\Clients");
    // Values are placed in the key, in its subtree, in a sibling whose name starts with "Clients",
    // and on the same path in the other root.
    reg.writeString(HKCU, clients, QStringLiteral("00-11-22-33-44-55"), QStringLiteral("PC01"));
    reg.writeBinary(HKCU, clients + QStringLiteral("\\SynClients"), QStringLiteral("PC01"),
                    QByteArray(2072, 's'));
    reg.writeDWord(HKCU, clients + QStringLiteral("\\SynClients\\Deep\\Deeper"),
                   QStringLiteral("x"), 1);
    reg.writeDWord(HKCU, ServerKey + QStringLiteral("\\ClientsOther"), QStringLiteral("y"), 2);
    reg.writeDWord(HKLM, clients + QStringLiteral("\\SynClients"), QStringLiteral("z"), 3);

    // The lower-case path removes SynClients with Deep and Deeper; the key's own value, the
    // ClientsOther sibling and the HKLM copy remain, so matching is by whole path parts rather
    // than by text prefix.
    EXPECT_TRUE(
        reg.deleteKey(HKCU, QStringLiteral("software\\lanora\\server\\clients\\synclients")));
    EXPECT_FALSE(reg.keyExists(HKCU, clients + QStringLiteral("\\SynClients")));
    EXPECT_FALSE(reg.keyExists(HKCU, clients + QStringLiteral("\\SynClients\\Deep")));
    EXPECT_EQ(reg.subKeys(HKCU, clients), QStringList());
    EXPECT_EQ(reg.valueNames(HKCU, clients), QStringList({QStringLiteral("00-11-22-33-44-55")}));
    EXPECT_EQ(
        reg.readDWord(HKCU, ServerKey + QStringLiteral("\\ClientsOther"), QStringLiteral("y")), 2u);
    EXPECT_EQ(reg.readDWord(HKLM, clients + QStringLiteral("\\SynClients"), QStringLiteral("z")),
              3u);

    // Recreated, the key starts empty: no value of the old subtree comes back.
    reg.createKey(HKCU, clients + QStringLiteral("\\SynClients\\Deep\\Deeper"));
    EXPECT_EQ(reg.valueNames(HKCU, clients + QStringLiteral("\\SynClients")), QStringList());
    EXPECT_EQ(reg.valueNames(HKCU, clients + QStringLiteral("\\SynClients\\Deep\\Deeper")),
              QStringList());

    // A missing key gives false; "\\" names the root, which is not deleted and still exists
    // afterwards.
    EXPECT_FALSE(reg.deleteKey(HKCU, QStringLiteral("No\\Such\\Key")));
    EXPECT_FALSE(reg.deleteKey(HKCU, QStringLiteral("\\")));
    EXPECT_TRUE(reg.keyExists(HKCU, QString()));
    EXPECT_TRUE(reg.keyExists(HKCU, clients));
}

TEST_F(RegistryTest, ABatchLandsWholeOrNotAtAll) {
    const QString queue = ServerKey + QStringLiteral("\\QueueListNew");
    {
        Registry reg(file);
        // Before any batch the queue key holds only "1".
        reg.writeBinary(HKCU, queue, QStringLiteral("1"), QByteArray(524, 'a'));
        {
            // Everything written under this batch, including the inner commit's "3", is dropped
            // when it goes out of scope without commit.
            Registry::Batch batch(reg);
            EXPECT_TRUE(reg.deleteKey(HKCU, queue));
            EXPECT_TRUE(reg.writeBinary(HKCU, queue, QStringLiteral("2"), QByteArray(524, 'b')));
            EXPECT_TRUE(reg.writeDWord(HKCU, QStringLiteral("New\\Key"), QStringLiteral("v"), 5));
            {
                Registry::Batch inner(reg);
                EXPECT_TRUE(reg.writeDWord(HKCU, queue, QStringLiteral("3"), 3));
                EXPECT_TRUE(inner.commit()); // folds into the outer batch, which is dropped
            }
        } // not committed
        // The queue is back to just "1", and New\Key was never created.
        EXPECT_EQ(reg.valueNames(HKCU, queue), QStringList({QStringLiteral("1")}));
        EXPECT_EQ(reg.readBinary(HKCU, queue, QStringLiteral("1")), QByteArray(524, 'a'));
        EXPECT_FALSE(reg.keyExists(HKCU, QStringLiteral("New")));

        // Here only the inner batch is dropped, losing "5"; the outer commit keeps the delete and
        // "4".
        Registry::Batch batch(reg);
        reg.deleteKey(HKCU, queue);
        reg.writeBinary(HKCU, queue, QStringLiteral("4"), QByteArray(524, 'd'));
        {
            Registry::Batch inner(reg); // dropped on its own; the outer batch goes on
            reg.writeBinary(HKCU, queue, QStringLiteral("5"), QByteArray(524, 'e'));
        }
        EXPECT_TRUE(batch.commit());
        // A batch commits once; a second commit returns false.
        EXPECT_FALSE(batch.commit());
    }
    Registry reg(file);
    // A new instance reads only "4" from the file.
    EXPECT_EQ(reg.valueNames(HKCU, queue), QStringList({QStringLiteral("4")}));
}

TEST_F(RegistryTest, InstancesOnOneFileSeeEachOthersWrites) {
    Registry a(file);
    Registry b(file);
    ASSERT_TRUE(a.isOpen());
    ASSERT_TRUE(b.isOpen());
    EXPECT_TRUE(
        a.writeString(HKLM, ServerKey, QStringLiteral("Version"), QStringLiteral("4.1.16")));
    // b sees a's write without being reopened.
    EXPECT_EQ(b.readString(HKLM, ServerKey, QStringLiteral("Version")), QStringLiteral("4.1.16"));
}

TEST_F(RegistryTest, AStoreThatCannotBeOpenedSaysSoAndWritesNothing) {
    // The parent folder doesn't exist, so the store cannot open; it reports an error, writes
    // return false, reads give nullopt and a batch cannot commit.
    Registry reg(home.file(QStringLiteral("missing/folder/registry.db")));
    EXPECT_FALSE(reg.isOpen());
    EXPECT_FALSE(reg.lastError().isEmpty());
    EXPECT_FALSE(reg.writeDWord(HKLM, ServerKey, QStringLiteral("x"), 1));
    EXPECT_EQ(reg.readDWord(HKLM, ServerKey, QStringLiteral("x")), std::nullopt);
    Registry::Batch batch(reg);
    EXPECT_FALSE(batch.commit());
}

// --- a writer killed mid-way ---

const QString SynClients = ServerKey + QStringLiteral("\\Clients\\SynClients");
// The writer cycles its records over this many PC names.
constexpr quint32 Hosts = 8;

QString hostOf(quint32 n) {
    // n % Hosts gives a two-digit name, so n = 9 gives "PC01".
    return QStringLiteral("PC%1").arg(n % Hosts, 2, 10, QLatin1Char('0'));
}

// A saved-session-sized record whose every byte depends on its sequence number, so a record
// that is torn or mixed with another one is told apart.
QByteArray sessionRecord(quint32 n) {
    // The first four bytes hold n little-endian and each later byte comes from n and its position,
    // so a record can be checked whole against sessionRecord of its own number.
    QByteArray rec(2072, '\0');
    for (int i = 4; i < rec.size(); ++i)
        rec[i] = char((n * 131u + quint32(i) * 7u) >> 1);
    qToLittleEndian(n, rec.data());
    return rec;
}

// Rewrites the records of a few PCs, each together with a "Last" counter, and reports every
// write it was told succeeded through the pipe. Runs until it is killed.
[[noreturn]] void writeUntilKilled(const QString& file, int reportFd) {
    // Exit codes 2, 3 and 4 tell apart a store that won't open, a failed write or commit, and a
    // failed report.
    Registry reg(file);
    if (!reg.isOpen())
        _exit(2);
    for (quint32 n = 0;; ++n) {
        // The PC's record and "Last" = n go in one batch, and n is reported only after commit
        // returns true.
        Registry::Batch batch(reg);
        if (!reg.writeBinary(HKCU, SynClients, hostOf(n), sessionRecord(n)) ||
            !reg.writeDWord(HKCU, SynClients, QStringLiteral("Last"), n) || !batch.commit())
            _exit(3);
        if (write(reportFd, &n, sizeof n) != sizeof n)
            _exit(4);
    }
}

// Reads exactly the four bytes of one report, looping over short reads; end of file or an error
// gives nullopt, as when the writer has died and the pipe is closed.
std::optional<quint32> readReport(int fd) {
    quint32 n = 0;
    auto* p = reinterpret_cast<char*>(&n);
    for (size_t got = 0; got < sizeof n;) {
        const ssize_t r = read(fd, p + got, sizeof n - got);
        if (r <= 0)
            return std::nullopt;
        got += size_t(r);
    }
    return n;
}

TEST_F(RegistryTest, AWriterKilledMidWayLosesAndTearsNothingItReported) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        writeUntilKilled(file, fds[1]);
    }
    // The parent closes its copy of the write end, so reads see end of file once the child is
    // gone.
    close(fds[1]);

    std::optional<quint32> last;
    // Up to 200 reports are read before the kill; an early nullopt means the writer stopped by
    // itself, which the next checks catch.
    for (int i = 0; i < 200; ++i) {
        last = readReport(fds[0]);
        if (!last)
            break;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The writer must have died by the signal, not exited with one of its own codes.
    ASSERT_TRUE(WIFSIGNALED(status))
        << "the writer stopped by itself, exit code " << WEXITSTATUS(status);
    ASSERT_TRUE(last.has_value());
    // At least Hosts reports mean every PC name has a record.
    ASSERT_GE(*last, Hosts);
    // Reports already in the pipe were written before the kill.
    while (auto more = readReport(fds[0]))
        last = more;
    close(fds[0]);

    // The write in flight at the kill may have landed or not; all earlier ones must be there.
    const quint32 inFlight = *last + 1;
    Registry reg(file);
    ASSERT_TRUE(reg.isOpen()) << reg.lastError().toStdString();
    const std::optional<quint32> stored = reg.readDWord(HKCU, SynClients, QStringLiteral("Last"));
    // "Last" must be the last reported number or the one in flight, never older.
    ASSERT_TRUE(stored == *last || stored == inFlight)
        << "Last = " << stored.value_or(0) << ", reported " << *last;
    for (quint32 h = 0; h < Hosts; ++h) {
        // The latest report n ≤ last with n % Hosts == h: for last = 203 and h = 5, (203 - 5) % 8
        // = 6 gives 197.
        const quint32 reported = *last - (*last - h) % Hosts; // the latest report for this PC
        const std::optional<QByteArray> rec = reg.readBinary(HKCU, SynClients, hostOf(h));
        ASSERT_TRUE(rec.has_value()) << hostOf(h).toStdString();
        ASSERT_EQ(rec->size(), 2072);
        const quint32 n = qFromLittleEndian<quint32>(rec->constData());
        // The record and the counter of one write land together.
        const quint32 expected =
            (stored == inFlight && h == inFlight % Hosts) ? inFlight : reported;
        EXPECT_EQ(n, expected) << hostOf(h).toStdString();
        // The whole record must equal the one generated for its number, so no mix of two writes
        // passes.
        EXPECT_TRUE(*rec == sessionRecord(n)) << hostOf(h).toStdString() << " is torn";
    }
    // One record per PC plus the "Last" counter.
    EXPECT_EQ(reg.valueNames(HKCU, SynClients).size(), qsizetype(Hosts + 1));
    // The store is still writable after the recovery.
    EXPECT_TRUE(reg.writeDWord(HKCU, SynClients, QStringLiteral("Last"), 0));
}

} // namespace
