#pragma once

// Windows: the module this code is linked into (the plug-in DLL, or a test program), found from
// one of its own addresses; null if Windows cannot tell.
void* OwnModule() noexcept;

// Windows: the module whose resource section the editor's bitmaps are read from. Until one is
// set, the module this code is linked into (the plug-in DLL, or a test program).
void SetResourceInstance(void* instance) noexcept;
void* ResourceInstance() noexcept;
