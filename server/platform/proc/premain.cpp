// Compiled into every program of the platform: before main, a process
// created by a platform creator joins the node and takes its startup
// sequence.
void plat_proc_premain();

namespace {
__attribute__((constructor)) void kavo_premain() { plat_proc_premain(); }
}  // namespace
