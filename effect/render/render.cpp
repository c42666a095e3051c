#include "render.h"

// Painting arrives with the render pipeline; until then the commands succeed without output.
PF_Err SmartPreRender(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_PreRenderExtra*)
{
    return PF_Err_NONE;
}

PF_Err SmartRender(PF_InData*, PF_SmartRenderExtra*)
{
    return PF_Err_NONE;
}

PF_Err Render(PF_InData*, PF_ParamDef*[], PF_LayerDef*)
{
    return PF_Err_NONE;
}
