// Linked into every program of a sanitizer build, and nowhere else. Shared
// libraries are never unloaded there, so that LeakSanitizer, which looks at
// the heap at exit, can still name the library that kept memory (and
// lsan.supp suppress it): memory of one already unloaded comes from
// "<unknown module>", which cannot be suppressed. Unloading frees nothing a
// program relies on, and one loaded again reuses what is still there.
extern "C" int dlclose(void*) {
  return 0;
}
