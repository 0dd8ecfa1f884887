/*
 * Checks how User is read from JSON and written back, with no server involved. The reading rows
 * add a few keys to one fixed record and say what missing, null or unknown values turn into. The
 * unreadable rows leave out or spoil required fields and expect RecordFormatException. Qt Test
 * runs a _data function first and then calls the test of the same name once per row, so the column
 * names must match the QFETCH names.
 */
#include "models/user.h"
#include "services/api_exceptions.h"
#include "test_main.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>

using namespace nimbrel;

namespace {
// Text that is not valid JSON gives an empty object here, not an error, so a typing mistake in a
// row shows up later as a RecordFormatException from User::fromJson.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
// The closing brace is left off: withBase puts it back after the extra keys.
const char* kBase = R"({"id":"u1","email":"ana","name":"Ana Souza","createdAt":"2026-03-01T12:30:00.000Z")";
// extra is either empty or starts with a comma, because it is pasted straight after the createdAt
// value. With ,"role":3 the object ends in "createdAt":"...","role":3}.
QJsonObject withBase(const QString& extra)
{
    return parse((QString::fromLatin1(kBase) + extra + QStringLiteral("}")).toUtf8().constData());
}
} // namespace

class TestUser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        // Qt Test stores a plain literal in a row as a QString, so the text columns are declared
        // as QString.
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("mustChange");
        QTest::addColumn<QString>("avatar"); // empty: none
        QTest::newRow("no role, no roles") << ""
                                           << "USER" << QStringList {QStringLiteral("USER")} << false << "";
        QTest::newRow("roles missing") << R"(,"role":"ADMIN")"
                                       << "ADMIN" << QStringList {QStringLiteral("ADMIN")} << false << "";
        QTest::newRow("roles null") << R"(,"role":"MANAGER","roles":null)"
                                    << "MANAGER" << QStringList {QStringLiteral("MANAGER")} << false << "";
        // A role name that is not known falls back to USER instead of failing, so the record stays
        // readable.
        QTest::newRow("unknown role") << R"(,"role":"OWNER")"
                                      << "USER" << QStringList {QStringLiteral("USER")} << false << "";
        QTest::newRow("role not a text") << R"(,"role":3)"
                                         << "USER" << QStringList {QStringLiteral("USER")} << false << "";
        // GUEST is not dropped from the list but read as USER: two names go in and two come out.
        QTest::newRow("unknown in roles")
            << R"(,"role":"ADMIN","roles":["ADMIN","GUEST"])"
            << "ADMIN" << QStringList {QStringLiteral("ADMIN"), QStringLiteral("USER")} << false << "";
        QTest::newRow("must change null") << R"(,"mustChangePassword":null)"
                                          << "USER" << QStringList {QStringLiteral("USER")} << false << "";
        QTest::newRow("must change true") << R"(,"mustChangePassword":true)"
                                          << "USER" << QStringList {QStringLiteral("USER")} << true << "";
        QTest::newRow("avatar path") << R"(,"avatarUrl":"/uploads/a.png")"
                                     << "USER" << QStringList {QStringLiteral("USER")} << false << "/uploads/a.png";
        QTest::newRow("avatar null") << R"(,"avatarUrl":null)"
                                     << "USER" << QStringList {QStringLiteral("USER")} << false << "";
    }
    void reading()
    {
        QFETCH(QString, extra);
        QFETCH(QString, role);
        QFETCH(QStringList, roles);
        QFETCH(bool, mustChange);
        QFETCH(QString, avatar);
        const User u = User::fromJson(withBase(extra));
        QCOMPARE(u.id, QStringLiteral("u1"));
        QCOMPARE(u.email, QStringLiteral("ana"));
        QCOMPARE(u.roleName(), role);
        QCOMPARE(u.roleNames(), roles);
        QCOMPARE(u.mustChangePassword, mustChange);
        // The optional is flattened to an empty text so that one column can describe both cases.
        QCOMPARE(u.avatarUrl.value_or(QString()), avatar);
        QCOMPARE(u.hasAvatar(), !avatar.isEmpty());
        QCOMPARE(u.createdAt, QDateTime(QDate(2026, 3, 1), QTime(12, 30), Qt::UTC));
        // Written and read back: the same record.
        QCOMPARE(User::fromJson(u.toJson()), u);
        // A record without an avatar leaves the key out of the JSON altogether; it is not written
        // as null.
        QCOMPARE(u.toJson().contains(QStringLiteral("avatarUrl")), !avatar.isEmpty());
        // The list is written even when the input had just a role: the "roles missing" row comes
        // back with one entry.
        QCOMPARE(u.toJson().value(QStringLiteral("roles")).toArray().size(), roles.size());
    }

    void unreadable_data()
    {
        // Apart from the last row, each row breaks a single field, so a failure points at the
        // check that is gone.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no id") << QByteArray(R"({"email":"a","name":"A","createdAt":"2026-01-01T00:00:00Z"})");
        QTest::newRow("id not text") << QByteArray(
            R"({"id":1,"email":"a","name":"A","createdAt":"2026-01-01T00:00:00Z"})");
        QTest::newRow("no email") << QByteArray(R"({"id":"1","name":"A","createdAt":"2026-01-01T00:00:00Z"})");
        QTest::newRow("no name") << QByteArray(R"({"id":"1","email":"a","createdAt":"2026-01-01T00:00:00Z"})");
        QTest::newRow("no createdAt") << QByteArray(R"({"id":"1","email":"a","name":"A"})");
        QTest::newRow("bad createdAt") << QByteArray(R"({"id":"1","email":"a","name":"A","createdAt":"yesterday"})");
        // Unknown names inside the list are tolerated, but a plain text in place of the list is
        // not.
        QTest::newRow("roles not a list")
            << QByteArray(R"({"id":"1","email":"a","name":"A","createdAt":"2026-01-01T00:00:00Z","roles":"ADMIN"})");
        QTest::newRow("empty") << QByteArray("{}");
    }
    void unreadable()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(RecordFormatException, User::fromJson(QJsonDocument::fromJson(json).object()));
    }

    void roleOrderAndTexts()
    {
        // ADMIN and MANAGER must stay ahead of USER in the enum; the order between those two is
        // not fixed here.
        QVERIFY(UserRole::ADMIN < UserRole::USER);
        QVERIFY(UserRole::MANAGER < UserRole::USER);
        QCOMPARE(userRoleText(UserRole::MANAGER), QStringLiteral("UserRole.MANAGER"));
        QCOMPARE(userRoleFromName(QStringLiteral("admin")), UserRole::USER); // names are exact
    }

    void clearingTheFlagMakesANewRecord()
    {
        const User u = User::fromJson(withBase(QStringLiteral(R"(,"mustChangePassword":true)")));
        const User cleared = u.withMustChangePassword(false);
        // The first record is looked at after the copy was made, to show that it kept its flag.
        QVERIFY(u.mustChangePassword);
        QVERIFY(!cleared.mustChangePassword);
        QCOMPARE(cleared.id, u.id);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included after it.
NIMBREL_TEST_GUILESS_MAIN(TestUser)
#include "tst_user.moc"
