#pragma once
// In a build with AddressSanitizer, the web-process module is instrumented while
// the engine's own web process is not. The sanitizer runtime must then be the
// first library of that process, so it is put on LD_PRELOAD for the processes the
// engine starts. In an ordinary build this does nothing.
namespace Lumoba::Web {

// Call before a web context starts its first web process.
void ShareSanitizerRuntimeWithEngineProcesses();

}  // namespace Lumoba::Web
