// The system font library keeps one allocation of its configuration that the
// leak checker cannot see from any root; the screens' description font is a
// system font, so every menu screen test meets it once.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
