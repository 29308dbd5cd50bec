// Placeholder until the stand-in host lands.
namespace NHost {
int nHostPlaceholder() { return 0; }
}
