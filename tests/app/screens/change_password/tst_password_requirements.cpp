/*
 * Checks the password rules directly, with no page and no server. Each row of data gives a
 * password and the expected outcome: evaluate() is turned into a string of five ones and zeros,
 * and allMet() has to agree with it. The two validators are compared by their exact messages,
 * where an empty string means that the input is accepted.
 */
#include "screens/change_password/password_requirements.h"
#include "test_main.h"

#include <QtTest/QTest>

using nimbrel::PasswordRequirements;

class TestPasswordRequirements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which of the five rows are met: length, upper, lower, digit, special.
    void rows_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("met");
        QTest::newRow("empty") << ""
                               << "00000";
        QTest::newRow("four of five") << "Abcdefg1"
                                      << "11110";
        QTest::newRow("underscore is not special") << "Abcdef1_"
                                                   << "11110";
        QTest::newRow("all") << "Abcdef1!"
                             << "11111";
        // A, b, c, d, 1, ! and x make seven characters, one too few, while the other four rows are
        // met.
        QTest::newRow("seven characters") << "Abcd1!x"
                                          << "01111";
        QTest::newRow("quote counts") << "Abcdef1\""
                                      << "11111";
        // The literal is split because a hex escape takes in all hex digits that follow: without
        // the break, "bcdef1" would become part of \x89. The two bytes are one character, so the
        // length is still eight.
        QTest::newRow("accented capital does not count") << QString::fromUtf8("\xc3\x89"
                                                                              "bcdef1!")
                                                         << "10111";
        // The two escaped bytes are one digit outside 0 to 9, so only the number row fails.
        QTest::newRow("arabic-indic digit does not count") << QString::fromUtf8("Abcdefg\xd9\xa3!") << "11101";
        QTest::newRow("each of the twenty") << "Aa1!@#$%^&*(),.?\":{}|<>"
                                            << "11111";
        QTest::newRow("others are not") << "Aa1aaaa-_+=~`[];'/\\"
                                        << "11110";
    }
    void rows()
    {
        QFETCH(QString, password);
        QFETCH(QString, met);
        const auto rows = PasswordRequirements::evaluate(password);
        QCOMPARE(rows.size(), 5);
        QString got;
        for (const auto& r : rows)
            got += r.met ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, met);
        // allMet() may be true just when all five rows are: "11110" has to give false.
        QCOMPARE(PasswordRequirements::allMet(password), met == QLatin1String("11111"));
    }

    void texts()
    {
        const auto rows = PasswordRequirements::evaluate(QString());
        QCOMPARE(rows.at(0).text, QStringLiteral("At least 8 characters"));
        QCOMPARE(rows.at(4).text, QStringLiteral("One special character"));
        // A character added to or taken from the set has to be matched here.
        QCOMPARE(PasswordRequirements::kSpecialCharacters.size(), 20);
    }

    void validators_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<QString>("confirmationError");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Password is required"
                                    << "Please confirm your password";
        QTest::newRow("weak") << "Abcdefg1"
                              << "Abcdefg1"
                              << "Password does not meet all requirements"
                              << "";
        QTest::newRow("mismatch") << "Abcdef1!"
                                  << "Abcdef1?"
                                  << ""
                                  << "Passwords do not match";
        QTest::newRow("fine") << "Abcdef1!"
                              << "Abcdef1!"
                              << ""
                              << "";
    }
    void validators()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, passwordError);
        QFETCH(QString, confirmationError);
        QCOMPARE(PasswordRequirements::validateNewPassword(password), passwordError);
        // The confirmation comes first and the password second. Both are strings, so swapped
        // arguments would still compile.
        QCOMPARE(PasswordRequirements::validateConfirmation(confirmation, password), confirmationError);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestPasswordRequirements)
#include "tst_password_requirements.moc"
