/*
 * Both handlers ignore their arguments and report success, changing no parameter.
 */
#include "ui.h"

PF_Err UpdateParamsUI(PF_InData*, PF_OutData*, PF_ParamDef*[])
{
    return PF_Err_NONE;
}

PF_Err UserChangedParam(PF_InData*, PF_OutData*, PF_ParamDef*[], const PF_UserChangedParamExtra*)
{
    return PF_Err_NONE;
}
