// A coroutine's pause tied to its owner: it ends with true after its delay,
// and with false at once (synchronously, with no event loop running) when the
// owner is destroyed first, so the coroutine can end instead of staying
// suspended for good.

#include "test_main.h"
#include "utils/owned_pause.h"

#include <QtTest/QTest>

#include <QCoro/QCoroTask>

#include <memory>

using namespace nimbrel;

namespace {

struct Outcome {
    bool done = false;
    bool elapsed = false;
};

QCoro::Task<> pauseOf(QObject* owner, std::chrono::milliseconds delay, Outcome* outcome)
{
    auto pause = OwnedPause(owner, delay);
    outcome->elapsed = co_await std::move(pause);
    outcome->done = true;
}

} // namespace

class TestOwnedPause : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endsAfterItsDelay()
    {
        QObject owner;
        Outcome outcome;
        auto task = pauseOf(&owner, std::chrono::milliseconds(20), &outcome);
        QVERIFY(!outcome.done);
        QTRY_VERIFY(outcome.done);
        QVERIFY(outcome.elapsed);
    }

    void endsAtOnceWhenTheOwnerGoes()
    {
        auto owner = std::make_unique<QObject>();
        Outcome outcome;
        auto task = pauseOf(owner.get(), std::chrono::hours(1), &outcome);
        QVERIFY(!outcome.done);
        owner.reset();
        QVERIFY(outcome.done); // no event loop has run
        QVERIFY(!outcome.elapsed);
    }

    void anOwnerAlreadyGoneDoesNotWait()
    {
        Outcome outcome;
        auto task = pauseOf(nullptr, std::chrono::hours(1), &outcome);
        QVERIFY(outcome.done);
        QVERIFY(!outcome.elapsed);
    }
};

NIMBREL_TEST_GUILESS_MAIN(TestOwnedPause)
#include "tst_owned_pause.moc"
