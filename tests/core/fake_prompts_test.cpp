/*
 * Checks the scripted prompts: queued answers are used in order, a prompt with no queued answer
 * stays open until it is answered from outside, every shown prompt is recorded, and a script that
 * cannot apply fails with std::logic_error.
 */
#include "support/test_support.h"
#include <gtest/gtest.h>
#include <QLabel>
#include <QPointer>
#include "core/fake_prompts.h"

namespace {
using TestSupport::failsWith;
// Each button closes the prompt with its label and the typed input joined by a colon, for example
// go:typed; a button labelled stay does nothing, so the prompt stays open.
PromptRequest request(QStringList labels, bool dismissible = true) {
  PromptRequest r;
  r.kind = PromptKind::custom;
  r.title = QStringLiteral("T");
  r.barrierDismissible = dismissible;
  for (const QString& label : labels)
    r.buttons << PromptButton{label, [label](PromptContext& p) {
                                if (label != QStringLiteral("stay")) p.close(QVariant(label + ":" + p.inputText()));
                              }};
  return r;
}
}  // namespace

TEST(FakePrompts, AnswersInOrderAndKeepsUnansweredPromptsOpen) {
  FakePrompts prompts;
  // Two answers for one prompt: pressing stay leaves it open, so the second answer is applied to
  // the same prompt.
  prompts.answer(FakePromptAnswer::press(QStringLiteral("stay")));
  prompts.answer(FakePromptAnswer::press(QStringLiteral("go"), QStringLiteral("typed")));
  const PromptResult first = QCoro::waitFor(prompts.show(request({"stay", "go"})));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->toString(), QStringLiteral("go:typed"));  // a button that does not close leaves it open
  EXPECT_EQ(prompts.pendingAnswers(), 0);

  // The queue is empty now, so this prompt waits until answerTop acts on the topmost open one.
  auto second = prompts.show(request({"go"}));
  EXPECT_FALSE(second.isReady());
  EXPECT_EQ(prompts.openCount(), 1);
  prompts.answerTop(FakePromptAnswer::closeWith(QVariant(7)));
  EXPECT_EQ(QCoro::waitFor(second)->toInt(), 7);

  ASSERT_EQ(prompts.prompts().size(), 2u);
  EXPECT_TRUE(prompts.prompts()[1].closed);
  EXPECT_EQ(prompts.prompts()[0].buttons, QStringList({"stay", "go"}));
}

TEST(FakePrompts, WrongScriptsFailLoudlyAndContentIsReleased) {
  FakePrompts prompts;
  prompts.answer(FakePromptAnswer::press(QStringLiteral("missing")));
  EXPECT_TRUE(failsWith<std::logic_error>(prompts.show(request({"go"}))));
  prompts.answer(FakePromptAnswer::dismiss());
  // Dismissing a prompt whose barrier may not be dismissed fails as well, and neither failure
  // leaves a prompt open.
  EXPECT_TRUE(failsWith<std::logic_error>(prompts.show(request({"go"}, false))));
  EXPECT_EQ(prompts.openCount(), 0);

  PromptRequest withContent = request({});
  QPointer<QLabel> label = new QLabel;
  withContent.content = label;
  prompts.answer(FakePromptAnswer::dismiss());
  EXPECT_EQ(QCoro::waitFor(prompts.show(withContent)), std::nullopt);
  EXPECT_TRUE(prompts.prompts().back().hasContent);
  // Running the deferred deletions shows that the content was scheduled for deletion once the
  // prompt closed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(label.isNull());
}
