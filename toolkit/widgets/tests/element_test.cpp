// Elements, states and the frame cycle: what lives across rebuilds, when states are made and
// disposed, change notification, rebuild-on-notify, post-frame callbacks and frame requests.
#include "tw/testing/widget_tester.h"
#include "tw/ui/basic.h"
#include "tw/ui/binding.h"
#include "tw/ui/listenable_builder.h"
#include "tw/ui/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tw::ui;
using tw::testing::WidgetTester;

namespace {

// Counts its states' lives: each state gets a serial number at creation.
struct Lives {
    // One Lives is shared by every state of the Counters that point at it, so the counts span
    // replacements.
    int created = 0, initialised = 0, built = 0, disposed = 0;
};

class Counter : public StatefulWidget {
public:
    Counter(std::optional<Key> key, Lives* lives, std::string label)
        : StatefulWidget(std::move(key)), lives(lives), label(std::move(label)) {}
    Lives* lives;
    std::string label;
    std::unique_ptr<StateBase> createState() const override;
};

class CounterState : public State<Counter> {
public:
    CounterState(int serial) : serial(serial) {}
    void initState() override { ++widget().lives->initialised; }
    void dispose() override { ++widget().lives->disposed; }
    WidgetRef build(BuildContext&) override {
        ++widget().lives->built;
        // The text reads label, serial and taps, such as eins #1 5, which is what the tests search
        // for.
        return Text(widget().label + " #" + std::to_string(serial) + " " + std::to_string(taps));
    }
    int serial;
    int taps = 0;
};

std::unique_ptr<StateBase> Counter::createState() const {
    // The first state made gets serial 1, the next gets 2.
    return std::make_unique<CounterState>(++lives->created);
}

CounterState& stateOf(WidgetTester& tester) {
    auto* element = dynamic_cast<StatefulElement*>(WidgetTester::only(tester.findWidgets<Counter>()));
    return static_cast<CounterState&>(element->state());
}

TEST(Element, KeepsTheStateWhileTypeAndKeyStayAndMakesANewOneForANewKey) {
    WidgetTester tester;
    Lives lives;
    tester.pumpWidget(Center(Counter(Key{"a"}, &lives, "eins")));
    EXPECT_EQ(tester.findText("eins #1 0").size(), 1u);

    // taps changes inside setState; the new text appears only after the pump.
    stateOf(tester).setState([&] { stateOf(tester).taps = 5; });
    tester.pump();
    EXPECT_EQ(tester.findText("eins #1 5").size(), 1u);

    // Same type and key, new fields: the same state, rebuilt with the new widget.
    tester.pumpWidget(Center(Counter(Key{"a"}, &lives, "zwei")));
    // Serial 1 with 5 taps shows that the same state now builds the new label.
    EXPECT_EQ(tester.findText("zwei #1 5").size(), 1u);
    EXPECT_EQ(lives.created, 1);
    EXPECT_EQ(lives.disposed, 0);

    // A new key: the old state is disposed once, a new one starts from scratch.
    tester.pumpWidget(Center(Counter(Key{"b"}, &lives, "drei")));
    // Serial 2 with 0 taps shows that the new key got a fresh state.
    EXPECT_EQ(tester.findText("drei #2 0").size(), 1u);
    EXPECT_EQ(lives.created, 2);
    EXPECT_EQ(lives.initialised, 2);
    EXPECT_EQ(lives.disposed, 1);

    // A different widget type in the same place replaces the state as well.
    tester.pumpWidget(Center(Text("weg")));
    EXPECT_EQ(lives.disposed, 2);
}

TEST(Element, KeyedChildrenKeepTheirStatesWhenTheyMoveAmongSiblings) {
    WidgetTester tester;
    Lives lives;
    tester.pumpWidget(Column({.children = {Counter(Key{"x"}, &lives, "x"), Counter(Key{"y"}, &lives, "y")}}));
    EXPECT_EQ(tester.findText("x #1 0").size(), 1u);
    EXPECT_EQ(tester.findText("y #2 0").size(), 1u);
    tester.pumpWidget(Column({.children = {Counter(Key{"y"}, &lives, "y"), Counter(Key{"x"}, &lives, "x")}}));
    // After the swap each label still carries its first serial, so the states moved with their
    // keys.
    EXPECT_EQ(tester.findText("x #1 0").size(), 1u);
    EXPECT_EQ(tester.findText("y #2 0").size(), 1u);
    EXPECT_EQ(lives.created, 2);
    // Below the other one now.
    EXPECT_GT(WidgetTester::rectOf(WidgetTester::only(tester.findText("x #1 0"))).top,
              WidgetTester::rectOf(WidgetTester::only(tester.findText("y #2 0"))).top);
}

TEST(Element, SetStateRebuildsOnlyInTheNextFrameAndAnIdleViewAsksForNoFrame) {
    WidgetTester tester;
    Lives lives;
    tester.pumpWidget(Center(Counter(std::nullopt, &lives, "c")));
    tester.pumpAndSettle();
    EXPECT_FALSE(tester.view().frameRequested()) << "nothing changed, so no frame is asked for";
    const int built = lives.built;
    // Two marks before any frame.
    stateOf(tester).setState();
    stateOf(tester).setState();
    EXPECT_EQ(lives.built, built) << "setState only marks the element";
    EXPECT_TRUE(tester.view().frameRequested());
    tester.pump();
    EXPECT_EQ(lives.built, built + 1) << "two setState calls before a frame give one rebuild";
    EXPECT_FALSE(tester.view().frameRequested());
}

TEST(Element, SetStateAfterDisposeIsRefused) {
    WidgetTester tester;
    Lives lives;
    tester.pumpWidget(Center(Counter(std::nullopt, &lives, "c")));
    // kept holds the state so it can still be called after the Counter leaves the tree.
    std::shared_ptr<CounterState> kept = stateOf(tester).keepAlive(&stateOf(tester));
    tester.pumpWidget(Center(Text("weg")));
    EXPECT_FALSE(kept->mounted());
    // Calling setState on an unmounted state throws logic_error.
    EXPECT_THROW(kept->setState(), std::logic_error);
}

class Model : public ChangeNotifier {
public:
    void bump() {
        ++value;
        notifyListeners();
    }
    int value = 0;
};

TEST(ChangeNotifier, CallsEveryRegisteredListenerOncePerNotification) {
    Model model;
    std::vector<std::string> calls;
    auto a = model.addListener([&] { calls.push_back("a"); });
    Listenable::ListenerId b = 0;
    b = model.addListener([&] {
        calls.push_back("b");
        model.removeListener(b); // removes itself: still called this once
    });
    auto c = model.addListener([&] {
        calls.push_back("c");
        model.addListener([&] { calls.push_back("late"); }); // from the next notification on
    });
    // The first notification runs a, b and c in registration order; the listener that c adds is
    // not run.
    model.bump();
    EXPECT_THAT(calls, testing::ElementsAre("a", "b", "c"));
    calls.clear();
    model.removeListener(c);
    model.bump();
    // b removed itself and c was removed, leaving a and the late listener.
    EXPECT_THAT(calls, testing::ElementsAre("a", "late"));
    model.removeListener(a);
    calls.clear();
    // A listener removed by an earlier one in the same notification is not called.
    Listenable::ListenerId second = 0;
    model.addListener([&] { model.removeListener(second); });
    second = model.addListener([&] { calls.push_back("second"); });
    // Listeners now run as late, the remover, then second; the remover takes second out before its
    // turn.
    model.bump();
    EXPECT_THAT(calls, testing::ElementsAre("late"));
}

TEST(ListenableBuilder, RebuildsAfterEveryNotificationAndStopsListeningWhenRemoved) {
    WidgetTester tester;
    Model model;
    tester.pumpWidget(Center(ListenableBuilder({.listenable = &model, .builder = [&](BuildContext&) {
                                                    return Text("Wert " + std::to_string(model.value));
                                                }})));
    EXPECT_EQ(tester.findText("Wert 0").size(), 1u);
    model.bump();
    tester.pump();
    EXPECT_EQ(tester.findText("Wert 1").size(), 1u);
    tester.pumpWidget(Center(Text("weg")));
    // Replacing the builder disposed its state, which removed the only listener.
    EXPECT_FALSE(model.hasListeners());
}

TEST(Binding, APostFrameCallbackRunsOnceAfterTheNextFrameAndAsksForNoFrame) {
    WidgetTester tester;
    tester.pumpWidget(Center(Text("a")));
    tester.pumpAndSettle();
    int runs = 0;
    uint64_t framesAtRun = 0;
    WidgetsBinding& binding = WidgetsBinding::ensureInitialized();
    binding.addPostFrameCallback([&](std::chrono::microseconds) {
        ++runs;
        framesAtRun = binding.framesDrawn();
    });
    EXPECT_FALSE(tester.view().frameRequested());
    // Time passing without a frame runs no callback.
    tester.engine().advanceClock(std::chrono::seconds(1));
    EXPECT_EQ(runs, 0) << "no frame, no callback";
    const uint64_t before = binding.framesDrawn();
    tester.pump();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(framesAtRun, before + 1) << "after the frame was drawn";
    // A second frame does not run the callback again.
    tester.pump();
    EXPECT_EQ(runs, 1);
}

} // namespace
