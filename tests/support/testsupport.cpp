// Shared fixtures for the test suites.
namespace NTestSupport {
int nPlaceholder() { return 0; }
}
