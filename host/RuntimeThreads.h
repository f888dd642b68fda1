// The thread functions the statically linked C++ runtime calls inside this DLL
// (see RuntimeThreads.cpp for why they are ours).
#pragma once

// Call from DllMain(DLL_PROCESS_DETACH) when the DLL is freed while the process
// goes on: frees the runtime's thread-local keys, which runs their clean-up for
// every thread still holding a value. No exception may be thrown in the DLL
// afterwards.
void ReleaseRuntimeThreads();
