/*
 * Plain value types for colours, vertices, texture coordinates and blending, with small inline
 * helpers that build, compare and convert them. Byte colours run from 0 to 255 and float colours
 * from 0 to 1. The vertex structs combine position, colour and texture coordinates, and the quad
 * structs group four of those.
 */
#pragma once

#include <cstdint>

#include "platform/cocos/core/CCGeometry.h"

NS_CC_BEGIN


struct ccColor3B {
  unsigned char r, g, b;
};
static inline ccColor3B ccc3(unsigned char r, unsigned char g, unsigned char b) { return ccColor3B{r, g, b}; }
static inline bool ccc3BEqual(const ccColor3B &a, const ccColor3B &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

struct ccColor4B {
  unsigned char r, g, b, a;
};
static inline ccColor4B ccc4(unsigned char r, unsigned char g, unsigned char b, unsigned char o) {
  return ccColor4B{r, g, b, o};
}

struct ccColor4F {
  float r, g, b, a;
};
static inline ccColor4F ccc4f(float r, float g, float b, float a) { return ccColor4F{r, g, b, a}; }
// Divides by 255 and makes the colour opaque: ccORANGE's green of 127 becomes about 0.498.
static inline ccColor4F ccc4FFromccc3B(ccColor3B c) { return ccColor4F{c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f}; }
static inline ccColor4F ccc4FFromccc4B(ccColor4B c) {
  return ccColor4F{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}
// The casts truncate instead of rounding, so 0.5 gives 127 (from 127.5). Components must stay
// within 0 to 1, because a float that does not fit the byte type converts with undefined
// behaviour.
static inline ccColor4B ccc4BFromccc4F(ccColor4F c) {
  return ccColor4B{(unsigned char)(c.r * 255), (unsigned char)(c.g * 255), (unsigned char)(c.b * 255),
                   (unsigned char)(c.a * 255)};
}
static inline bool ccc4FEqual(ccColor4F a, ccColor4F b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

static const ccColor3B ccWHITE = {255, 255, 255};
static const ccColor3B ccYELLOW = {255, 255, 0};
static const ccColor3B ccBLUE = {0, 0, 255};
static const ccColor3B ccGREEN = {0, 255, 0};
static const ccColor3B ccRED = {255, 0, 0};
static const ccColor3B ccMAGENTA = {255, 0, 255};
static const ccColor3B ccBLACK = {0, 0, 0};
static const ccColor3B ccORANGE = {255, 127, 0};
static const ccColor3B ccGRAY = {166, 166, 166};

struct ccVertex2F {
  float x, y;
};
static inline ccVertex2F vertex2(float x, float y) { return ccVertex2F{x, y}; }
struct ccVertex3F {
  float x, y, z;
};
static inline ccVertex3F vertex3(float x, float y, float z) { return ccVertex3F{x, y, z}; }
struct ccTex2F {
  float u, v;
};
static inline ccTex2F tex2(float u, float v) { return ccTex2F{u, v}; }

// One corner of a textured, coloured quad and the four corners of a sprite.
struct ccV3F_C4B_T2F {
  ccVertex3F vertices;
  ccColor4B colors;
  ccTex2F texCoords;
};
// The corners lie in memory as tl, bl, tr, br. ccV2F_C4B_T2F_Quad uses bl, br, tl, tr, so index
// data or positional initialisers for one do not suit the other.
struct ccV3F_C4B_T2F_Quad {
  ccV3F_C4B_T2F tl;
  ccV3F_C4B_T2F bl;
  ccV3F_C4B_T2F tr;
  ccV3F_C4B_T2F br;
};
struct ccV2F_C4B_T2F {
  ccVertex2F vertices;
  ccColor4B colors;
  ccTex2F texCoords;
};
struct ccV2F_C4B_T2F_Quad {
  ccV2F_C4B_T2F bl;
  ccV2F_C4B_T2F br;
  ccV2F_C4B_T2F tl;
  ccV2F_C4B_T2F tr;
};

// Blending factors (GL enum values).
struct ccBlendFunc {
  unsigned int src;
  unsigned int dst;
};
// This pair suits premultiplied alpha: the result is source + destination * (1 - source alpha).
#define CC_BLEND_SRC 1       /* GL_ONE */
#define CC_BLEND_DST 0x0303  /* GL_ONE_MINUS_SRC_ALPHA */

enum CCTextAlignment { kCCTextAlignmentLeft, kCCTextAlignmentCenter, kCCTextAlignmentRight };
enum CCVerticalTextAlignment {
  kCCVerticalTextAlignmentTop,
  kCCVerticalTextAlignmentCenter,
  kCCVerticalTextAlignmentBottom
};

typedef float ccTime;

NS_CC_END
