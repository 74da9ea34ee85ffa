// The argument shapes our coroutine rules allow straight inside an awaited
// call, held to their one destruction across a real suspension. GCC 12
// destroys the members of an aggregate temporary (a braced aggregate, a
// defaulted aggregate parameter, a lambda's closure) twice when it stands in
// a statement that holds a co_await; the rules keep those out of such
// statements and let everything here in. Should a compiler or QCoro update
// break one of these shapes, this is where it shows.

#include "harness/AwaitTask.h"

#include <QCoroTimer>
#include <QHash>
#include <QTest>

#include <functional>

namespace {

// Every object of this type knows its own number; the table counts how
// often each number is still alive, so a second destruction shows as -1.
QHash<int, int> alive;
int nextNumber = 1;

class Counted {
public:
    Counted()
        : m_number(nextNumber++) {
        ++alive[m_number];
    }
    Counted(const Counted &)
        : Counted() {}
    Counted(Counted &&) noexcept
        : Counted() {}
    Counted &operator=(const Counted &) = default;
    ~Counted() { --alive[m_number]; }

    int number() const { return m_number; }

private:
    int m_number;
};

// An aggregate: built member by member wherever it is braced.
struct Pair {
    Counted first;
    Counted second;
};

QCoro::Task<> suspend() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

QCoro::Task<int> takesCounted(Counted counted) {
    co_await suspend();
    co_return counted.number();
}

QCoro::Task<int> takesPair(Pair pair) {
    co_await suspend();
    co_return pair.first.number();
}

QCoro::Task<int> takesDefaultedPair(int base, Pair pair = {}) {
    co_await suspend();
    co_return base + pair.first.number();
}

template <typename Operation> QCoro::Task<int> runs(Operation operation) {
    co_await suspend();
    co_return operation();
}

Counted made() {
    return Counted();
}

QCoro::Task<> classBuiltInTheCall() {
    co_await takesCounted(Counted());
}

QCoro::Task<> functionResult() {
    co_await takesCounted(made());
}

QCoro::Task<> copiedLocal() {
    const Counted local;
    co_await takesCounted(local);
}

QCoro::Task<> movedLocal() {
    Counted local;
    co_await takesCounted(std::move(local));
}

QCoro::Task<> movedAggregateLocal() {
    Pair local;
    co_await takesPair(std::move(local));
}

QCoro::Task<> copiedAggregateLocal() {
    const Pair local;
    co_await takesPair(local);
}

QCoro::Task<> namedTaskOfBracedAggregate() {
    const Counted a;
    const Counted b;
    auto task = takesPair({a, b});
    co_await std::move(task);
}

QCoro::Task<> namedTaskOfDefaultedAggregate() {
    auto task = takesDefaultedPair(1);
    co_await std::move(task);
}

QCoro::Task<> namedTaskOfClosure() {
    const Counted captured;
    auto task = runs([captured] { return captured.number(); });
    co_await std::move(task);
}

QCoro::Task<> namedClosureMoved() {
    const Counted captured;
    auto operation = [captured] { return captured.number(); };
    co_await runs(std::move(operation));
}

QCoro::Task<> closureOfTrivialCaptures() {
    const Counted witness;
    const int number = witness.number();
    co_await runs([number] { return number; });
}

QCoro::Task<> closureIntoStdFunctionNamed() {
    const Counted captured;
    std::function<int()> operation = [captured] { return captured.number(); };
    co_await runs(std::move(operation));
}

} // namespace

using Shape = QCoro::Task<> (*)();
Q_DECLARE_METATYPE(Shape)

class TestCoroutineArguments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { alive.clear(); }

    void everyObjectDiesOnce_data() {
        QTest::addColumn<Shape>("shape");
        QTest::newRow("class built in the call") << Shape(classBuiltInTheCall);
        QTest::newRow("function result") << Shape(functionResult);
        QTest::newRow("copied local") << Shape(copiedLocal);
        QTest::newRow("moved local") << Shape(movedLocal);
        QTest::newRow("moved aggregate local") << Shape(movedAggregateLocal);
        QTest::newRow("copied aggregate local") << Shape(copiedAggregateLocal);
        QTest::newRow("named task of a braced aggregate") << Shape(namedTaskOfBracedAggregate);
        QTest::newRow("named task of a defaulted aggregate") << Shape(namedTaskOfDefaultedAggregate);
        QTest::newRow("named task of a closure") << Shape(namedTaskOfClosure);
        QTest::newRow("named closure moved in") << Shape(namedClosureMoved);
        QTest::newRow("closure of trivial captures") << Shape(closureOfTrivialCaptures);
        QTest::newRow("named std::function moved in") << Shape(closureIntoStdFunctionNamed);
    }

    void everyObjectDiesOnce() {
        QFETCH(Shape, shape);
        quolm::test::awaitTask(shape());
        QVERIFY(!alive.isEmpty());
        for (auto it = alive.cbegin(); it != alive.cend(); ++it)
            QVERIFY2(
                it.value() == 0,
                qPrintable(
                    QStringLiteral("object %1 alive %2 times after the call").arg(it.key()).arg(it.value())));
    }
};

QTEST_GUILESS_MAIN(TestCoroutineArguments)
#include "tst_coroutinearguments.moc"
