#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/Emulator/audio/GlContext.h"

// Runs each test inside the demo folder, whose resources/game/ holds the shader sources,
// with an offscreen GL context current (one per suite); skips when there is no context.
class DemoFolderGlTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { context = new OffscreenGlContext(); }
  static void TearDownTestSuite() {
    delete context;
    context = nullptr;
  }
  void SetUp() override {
    if (!context->ok()) {
      GTEST_SKIP() << "no offscreen OpenGL ES context: " << context->error();
    }
    previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(TAVRIL_BINARY_DIR) / "demo");
  }
  void TearDown() override {
    if (!previous.empty()) {
      std::filesystem::current_path(previous);
    }
  }

  // Element index of a float uniform (a scalar or a vector of up to four).
  static GLfloat uniformFloat(GLuint program, const char *name, int index) {
    GLfloat v[4] = {-1, -1, -1, -1};
    glGetUniformfv(program, glGetUniformLocation(program, name), v);
    return v[index];
  }

  static inline OffscreenGlContext *context = nullptr;
  std::filesystem::path previous;
};
