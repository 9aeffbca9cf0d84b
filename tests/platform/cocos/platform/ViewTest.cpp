/*
 * Feeds GLFW-style key, mouse, focus and close events to a CCEGLView and checks what comes out on
 * its two sides. One side is a window hook that receives Win32-style messages, recorded in
 * g_messages; the other is the cocos2d dispatchers, seen through a keypad delegate and a touch
 * layer. The hook hears about a key first and can claim it, which keeps it from the keypad.
 * Separate tests cover the key code tables and the mapping between the window frame and a scaled
 * or turned drawing surface.
 */
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cocos/cocos2d.h"
#include "platform/cocos/core/CCHeadlessDirector.h"
#include "platform/cocos/platform/KeyCodes.h"

USING_NS_CC;

namespace {

// Left and right variants share one general code, such as 16 for both Shift keys, and the side is
// looked up separately (160 and 161). Both functions use 0 for "no such key", as for
// GLFW_KEY_UNKNOWN or the side of A.
TEST(KeyCodesTest, GlfwKeysBecomeVirtualKeys) {
  const struct {
    int glfw;
    int vk;
  } cases[] = {
      {GLFW_KEY_A, 65},          {GLFW_KEY_Z, 90},         {GLFW_KEY_0, 48},          {GLFW_KEY_9, 57},
      {GLFW_KEY_F1, 112},        {GLFW_KEY_F12, 123},      {GLFW_KEY_LEFT, 37},       {GLFW_KEY_UP, 38},
      {GLFW_KEY_RIGHT, 39},      {GLFW_KEY_DOWN, 40},      {GLFW_KEY_ENTER, 13},      {GLFW_KEY_KP_ENTER, 13},
      {GLFW_KEY_ESCAPE, 27},     {GLFW_KEY_SPACE, 32},     {GLFW_KEY_BACKSPACE, 8},   {GLFW_KEY_TAB, 9},
      {GLFW_KEY_LEFT_SHIFT, 16}, {GLFW_KEY_RIGHT_SHIFT, 16}, {GLFW_KEY_LEFT_CONTROL, 17}, {GLFW_KEY_RIGHT_ALT, 18},
      {GLFW_KEY_KP_0, 0x60},     {GLFW_KEY_COMMA, 0xBC},   {GLFW_KEY_UNKNOWN, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(virtualKeyForGlfwKey(c.glfw), c.vk) << c.glfw;
  EXPECT_EQ(sideKeyForGlfwKey(GLFW_KEY_LEFT_SHIFT), 160);
  EXPECT_EQ(sideKeyForGlfwKey(GLFW_KEY_RIGHT_SHIFT), 161);
  EXPECT_EQ(sideKeyForGlfwKey(GLFW_KEY_LEFT_CONTROL), 162);
  EXPECT_EQ(sideKeyForGlfwKey(GLFW_KEY_RIGHT_ALT), 165);
  EXPECT_EQ(sideKeyForGlfwKey(GLFW_KEY_A), 0);
}

struct Message {
  unsigned int message;
  uintptr_t wParam;
  intptr_t lParam;
};
std::vector<Message> g_messages;
bool g_swallowKeys = false;

// Writes *processed on every call. Only key-down messages can be claimed, and only while
// g_swallowKeys is set; key-ups are recorded but left unprocessed.
intptr_t recordingHook(unsigned int message, uintptr_t wParam, intptr_t lParam, bool *processed) {
  g_messages.push_back({message, wParam, lParam});
  *processed = g_swallowKeys && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
  return 0;
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    g_swallowKeys = false;
    // Only the view's event translation is used: no window is made.
    view.CCEGLViewProtocol::setFrameSize(1024, 768);
    view.setWndProc(recordingHook);
  }
  // Declared before the view, so the director exists when the view is built and is destroyed after
  // it.
  CCHeadlessDirector headless;
  CCEGLView view;
};

TEST_F(ViewTest, KeysBecomeKeyMessagesWithRepeatsAndAltAsSystemKeys) {
  view.handleKey(GLFW_KEY_A, GLFW_PRESS, 0);
  view.handleKey(GLFW_KEY_A, GLFW_REPEAT, 0);
  view.handleKey(GLFW_KEY_A, GLFW_RELEASE, 0);
  view.handleKey(GLFW_KEY_LEFT_ALT, GLFW_PRESS, GLFW_MOD_ALT);
  // Alt is tracked under its general code and its own side at once, and the other side stays up.
  EXPECT_TRUE(view.isKeyDown(VK_MENU));
  EXPECT_TRUE(view.isKeyDown(VK_LMENU));
  EXPECT_FALSE(view.isKeyDown(VK_RMENU));
  view.handleKey(GLFW_KEY_ENTER, GLFW_PRESS, GLFW_MOD_ALT);
  view.handleKey(GLFW_KEY_ENTER, GLFW_RELEASE, GLFW_MOD_ALT);
  // Alt is no longer among the modifiers here, yet its release still has to be a system key-up.
  // The modifier argument alone can't decide the kind of message.
  view.handleKey(GLFW_KEY_LEFT_ALT, GLFW_RELEASE, 0);
  EXPECT_FALSE(view.isKeyDown(VK_MENU));
  // Seven key events make eight messages. The extra one is WM_SYSCOMMAND, which directly follows
  // the key-down of Enter pressed with Alt.
  const std::vector<unsigned int> expected = {WM_KEYDOWN,    WM_KEYDOWN,    WM_KEYUP,     WM_SYSKEYDOWN,
                                              WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_SYSKEYUP,  WM_SYSKEYUP};
  ASSERT_EQ(g_messages.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(g_messages[i].message, expected[i]) << i;
  EXPECT_EQ(g_messages[0].wParam, 'A');
  EXPECT_EQ(g_messages[0].lParam & kKeyPreviousDown, 0);
  EXPECT_NE(g_messages[1].lParam & kKeyPreviousDown, 0);  // the repeat
  // The transition flag of a Win32 key message is bit 31, the sign bit of a 32-bit value. The cast
  // compares just the low 32 bits, whatever a wider lParam holds above them.
  EXPECT_NE(static_cast<uint32_t>(g_messages[2].lParam) & kKeyTransitionUp, 0u);
  EXPECT_NE(g_messages[4].lParam & kKeyContextAlt, 0);  // Enter with Alt
  EXPECT_EQ(g_messages[5].wParam, SC_KEYMENU);
}

class BackKey : public CCKeypadDelegate {
 public:
  void keyBackClicked() override { ++backs; }
  int backs = 0;
};

TEST_F(ViewTest, EscapeIsTheBackKeyUnlessTheHookTakesIt) {
  BackKey back;
  headless.director()->getKeypadDispatcher()->addDelegate(&back);
  view.handleKey(GLFW_KEY_ESCAPE, GLFW_PRESS, 0);
  view.handleKey(GLFW_KEY_ESCAPE, GLFW_REPEAT, 0);
  view.handleKey(GLFW_KEY_ESCAPE, GLFW_RELEASE, 0);
  // Press, repeat and release together count as one click of the back key.
  EXPECT_EQ(back.backs, 1);
  g_swallowKeys = true;
  // The hook claims just the key-down, and that is enough: the unclaimed release that follows
  // brings no click either.
  view.handleKey(GLFW_KEY_ESCAPE, GLFW_PRESS, 0);
  view.handleKey(GLFW_KEY_ESCAPE, GLFW_RELEASE, 0);
  EXPECT_EQ(back.backs, 1);
  // The delegate is a local, while the director lives until the fixture is destroyed, so the
  // dispatcher has to forget it first.
  headless.director()->getKeypadDispatcher()->removeDelegate(&back);
}

class Touches : public CCLayer {
 public:
  CREATE_FUNC(Touches);
  bool ccTouchBegan(CCTouch *t, CCEvent *) override {
    log.push_back("began " + point(t));
    // Claims the touch. In one-by-one mode a layer that returns false here gets no moved or ended
    // calls for it.
    return true;
  }
  void ccTouchMoved(CCTouch *t, CCEvent *) override { log.push_back("moved " + point(t)); }
  void ccTouchEnded(CCTouch *t, CCEvent *) override { log.push_back("ended " + point(t)); }
  static std::string point(CCTouch *t) {
    char s[32];
    // Cuts the coordinates to whole numbers, so the log can be compared as plain text.
    std::snprintf(s, sizeof s, "%d,%d", int(t->getLocation().x), int(t->getLocation().y));
    return s;
  }
  std::vector<std::string> log;
};

TEST_F(ViewTest, TheLeftMouseButtonIsTouchZero) {
  CCScene *scene = CCScene::create();
  Touches *layer = Touches::create();
  layer->setTouchMode(kCCTouchesOneByOne);
  layer->setTouchEnabled(true);
  scene->addChild(layer);
  headless.director()->runWithScene(scene);
  // The scene has to enter before the events arrive, since a layer registers for touches on
  // entering.
  headless.step();
  // Button events carry no position, so the view uses the last cursor position. This move is what
  // places the press at (10, 20).
  view.handleCursorPos(10, 20);  // not held: no touch
  view.handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
  view.handleCursorPos(30, 40);
  view.handleMouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);  // not a touch
  view.handleMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
  view.handleCursorPos(50, 60);
  // Touches count y from the bottom of the 768 high frame: 768 - 20 = 748 and 768 - 40 = 728. The
  // release repeats the last position, and the move after it leaves no entry.
  EXPECT_EQ(layer->log, (std::vector<std::string>{"began 10,748", "moved 30,728", "ended 30,728"}));
  // The mouse messages carry the frame position and the button bits.
  EXPECT_EQ(g_messages[0].message, WM_MOUSEMOVE);
  // Mouse messages keep the frame's own y, counted from the top, in the upper 16 bits: 20 * 65536
  // + 10 = 1310730.
  EXPECT_EQ(g_messages[0].lParam, (20 << 16) | 10);
  EXPECT_EQ(g_messages[1].message, WM_LBUTTONDOWN);
  EXPECT_EQ(g_messages[1].wParam, MK_LBUTTON);
  // The right press comes while the left button is still held, so both bits are set.
  EXPECT_EQ(g_messages[3].wParam, MK_LBUTTON | MK_RBUTTON);
}

TEST_F(ViewTest, FocusAndCloseReachTheHook) {
  view.handleFocus(false);
  view.handleFocus(true);
  view.handleClose();
  ASSERT_EQ(g_messages.size(), 5u);
  // Losing focus sends two messages in a fixed order, the second with wParam 0 for an application
  // that is no longer active.
  EXPECT_EQ(g_messages[0].message, WM_KILLFOCUS);
  EXPECT_EQ(g_messages[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(g_messages[1].wParam, 0u);
  EXPECT_EQ(g_messages[2].message, WM_SETFOCUS);
  EXPECT_EQ(g_messages[4].message, WM_CLOSE);
}

// The rotated drawing: a quarter turn counter-clockwise between frame and surface.
class TurnedView : public CCEGLViewProtocol {
 public:
  TurnedView(int rotation, float scale, CCPoint offset) {
    m_nRotation = rotation;
    m_fSurfaceScale = scale;
    m_obSurfaceOffset = offset;
    setFrameSize(768, 1024);
  }
};

// Rects count y from the bottom and points from the top. In the turned corner case the rect at y
// 1014 is the top 10 rows of the 1024 high frame, which land at the surface's bottom left, (0, 0).
// The points fit x = 768 - surface y and y = surface x, so (0, 0) gives (768, 0). When scaled, a
// surface position is offset + 2 * frame: 100 + 2 * 10 = 120, and back again (120 - 100) / 2 = 10.
TEST(SurfaceTest, FrameAndSurfaceMapBothWays) {
  const struct {
    const char *name;
    int rotation;
    float scale;
    CCPoint offset;
    CCRect frameRect;
    CCRect surfaceRect;
    CCPoint surfacePoint;
    CCPoint framePoint;
  } cases[] = {
      {"upright", 0, 1.0f, ccp(0, 0), CCRectMake(10, 20, 30, 40), CCRectMake(10, 20, 30, 40), ccp(5, 6), ccp(5, 6)},
      {"scaled into a larger surface", 0, 2.0f, ccp(100, 0), CCRectMake(10, 20, 30, 40), CCRectMake(120, 40, 60, 80),
       ccp(120, 40), ccp(10, 20)},
      // The frame's top left (0, 0) is the surface's bottom left (0, 768).
      {"turned", 1, 1.0f, ccp(0, 0), CCRectMake(0, 0, 768, 1024), CCRectMake(0, 0, 1024, 768), ccp(0, 768),
       ccp(0, 0)},
      {"turned, a corner", 1, 1.0f, ccp(0, 0), CCRectMake(0, 1014, 10, 10), CCRectMake(0, 0, 10, 10), ccp(0, 0),
       ccp(768, 0)},
  };
  for (const auto &c : cases) {
    TurnedView view(c.rotation, c.scale, c.offset);
    EXPECT_TRUE(view.frameRectToSurface(c.frameRect).equals(c.surfaceRect)) << c.name;
    CCPoint p = view.surfacePointToFrame(c.surfacePoint);
    EXPECT_NEAR(p.x, c.framePoint.x, 1e-3) << c.name;
    EXPECT_NEAR(p.y, c.framePoint.y, 1e-3) << c.name;
  }
}

}  // namespace
