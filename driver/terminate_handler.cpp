// What the program does when an exception escapes: says so and aborts, as
// the C++ runtime's own handler does, but without naming the exception's
// type. Naming it takes the runtime's demangler, 37 kB of code that would
// otherwise be mapped into every run; this definition replaces the
// runtime's, so the linker leaves the demangler out.
#include <unistd.h>

#include <cstdlib>
#include <exception>

namespace {

[[noreturn]] void Terminate() noexcept {
  static constexpr char kMessage[] = "quelt: internal error: an exception was not caught\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  std::abort();
}

}  // namespace

// The handler std::terminate calls until std::set_terminate changes it;
// the runtime declares it and gives it its own value in a member of the
// library that this definition keeps out of the link.
namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = Terminate;
}  // namespace __cxxabiv1
