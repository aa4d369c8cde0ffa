#pragma once

class TOptions;
class TMiniAppInterface;
class TMainFormInstance;
class TAppDatabase;
class TSys;

// References to the process-wide objects the main window creates and
// registers (TVarMan frees them in reverse order and nulls these again).
struct TAppGlobals
{
    static inline TOptions* Options = nullptr;
    static inline TSys* Sys = nullptr;
    static inline TMainFormInstance* MainFormInstance = nullptr;
    static inline TMiniAppInterface* MiniAppHook = nullptr;
    static inline TAppDatabase* Database = nullptr;
};
