#pragma once

// Namespace and helper macros of the engine layer.

#include <cassert>
#include <cstdio>

#ifndef NS_CC_BEGIN
#define NS_CC_BEGIN namespace cocos2d {
#define NS_CC_END }
#define USING_NS_CC using namespace cocos2d
#endif

#define CC_SAFE_DELETE(p) do { delete (p); (p) = nullptr; } while (0)
#define CC_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
#define CC_SAFE_RELEASE(p) do { if (p) { (p)->release(); } } while (0)
#define CC_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define CC_SAFE_RETAIN(p) do { if (p) { (p)->retain(); } } while (0)
#define CC_BREAK_IF(cond) if (cond) break
#define CC_UNUSED_PARAM(unusedparam) (void)(unusedparam)

#define CCAssert(cond, msg) assert((cond) && (msg))

#define CC_DEGREES_TO_RADIANS(angle) ((angle) * 0.01745329252f)
#define CC_RADIANS_TO_DEGREES(angle) ((angle) * 57.29577951f)

#define CCRANDOM_MINUS1_1() ((2.0f * ((float)rand() / RAND_MAX)) - 1.0f)
#define CCRANDOM_0_1() ((float)rand() / RAND_MAX)

// A two-phase factory: new, init(), autorelease; null (and deleted) when init() fails.
#define CREATE_FUNC(__TYPE__) \
  static __TYPE__ *create() { \
    __TYPE__ *pRet = new __TYPE__(); \
    if (pRet->init()) { \
      pRet->autorelease(); \
      return pRet; \
    } \
    delete pRet; \
    return nullptr; \
  }

// A member with a protected field and public accessors.
#define CC_SYNTHESIZE(varType, varName, funName) \
 protected: \
  varType varName; \
 public: \
  virtual varType get##funName(void) const { return varName; } \
  virtual void set##funName(varType var) { varName = var; }

#define CC_SYNTHESIZE_READONLY(varType, varName, funName) \
 protected: \
  varType varName; \
 public: \
  virtual varType get##funName(void) const { return varName; }

#define CC_PROPERTY(varType, varName, funName) \
 protected: \
  varType varName; \
 public: \
  virtual varType get##funName(void); \
  virtual void set##funName(varType var);

NS_CC_BEGIN

// Writes a formatted line to standard error (the debugger's output on the desktop).
void CCLog(const char *format, ...) __attribute__((format(printf, 1, 2)));

NS_CC_END
