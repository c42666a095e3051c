// "PF Effect Custom UI Suite", "PF Effect Custom UI Overlay Theme Suite" and the DrawBot draw, supplier and
// path suites. Each function can be made to fail as "cb:<FunctionName>". In NoResult mode the three that
// hand out an object (drawing reference, supplier, path) report success and hand out null; the others,
// having no result object, work as usual.
#include "core/gate.h"
#include "core/host.h"
#include "core/roles.h"
#include "overlay/overlay.h"

namespace pilo {

namespace {

enum class Yields { Object, Nothing };

// The active canvas once the fault check passed; otherwise null with *err set.
OverlayCanvas* Enter(const char* site, PF_Err* err, Yields yields = Yields::Nothing)
{
    Host* host = CurrentHost();
    const ActiveOverlay active = CurrentOverlay();
    if (!host || !active.canvas) {
        if (host) host->balance().Fault(std::string(site) + " outside a draw event");
        *err = PF_Err_BAD_CALLBACK_PARAM;
        return nullptr;
    }
    const HostCall call = EnterCall(site, *host);
    if (yields == Yields::Object ? call.Refused() : call.Erred()) {
        *err = call.fault.code;  // 0 without a result
        return nullptr;
    }
    *err = PF_Err_NONE;
    return active.canvas;
}

PF_Err GetDrawingReference(const PF_ContextH context, DRAWBOT_DrawRef* reference)
{
    if (reference) *reference = nullptr;
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:PF_GetDrawingReference", &err, Yields::Object);
    if (!canvas) return err;
    if (!reference) return PF_Err_BAD_CALLBACK_PARAM;
    if (context != CurrentOverlay().context) {
        CurrentHost()->balance().Fault("PF_GetDrawingReference with a foreign context");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *reference = canvas->reference();
    return PF_Err_NONE;
}

PF_Err GetPreferredVertexSize(A_FpShort* size)
{
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:PF_GetPreferredVertexSize", &err);
    if (!canvas) return err;
    if (!size) return PF_Err_BAD_CALLBACK_PARAM;
    *size = canvas->vertex_size();
    return PF_Err_NONE;
}

PF_Err StrokePath(const DRAWBOT_DrawRef ref, const DRAWBOT_PathRef path, PF_Boolean draw_shadow)
{
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:PF_StrokePath", &err);
    return canvas ? canvas->StrokePath(ref, path, draw_shadow != 0) : err;
}

PF_Err FillVertex(const DRAWBOT_DrawRef ref, const A_FloatPoint* center, PF_Boolean draw_shadow)
{
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:PF_FillVertex", &err);
    return canvas ? canvas->FillVertex(ref, center, draw_shadow != 0) : err;
}

A_Err GetSupplier(DRAWBOT_DrawRef ref, DRAWBOT_SupplierRef* supplier)
{
    if (supplier) *supplier = nullptr;
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:GetSupplier", &err, Yields::Object);
    return canvas ? canvas->GetSupplier(ref, supplier) : err;
}

A_Err NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path)
{
    if (path) *path = nullptr;
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:NewPath", &err, Yields::Object);
    return canvas ? canvas->NewPath(supplier, path) : err;
}

A_Err ReleaseObject(DRAWBOT_ObjectRef object)
{
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:ReleaseObject", &err);
    if (canvas) return canvas->ReleaseObject(object);
    // A failing release still takes the path back, as a failing check-in does: the caller has no second
    // chance to return it.
    if (OverlayCanvas* active = CurrentOverlay().canvas) active->ReleaseObject(object);
    return err;
}

A_Err MoveTo(DRAWBOT_PathRef path, float x, float y)
{
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:MoveTo", &err);
    return canvas ? canvas->MoveTo(path, x, y) : err;
}

A_Err LineTo(DRAWBOT_PathRef path, float x, float y)
{
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:LineTo", &err);
    return canvas ? canvas->LineTo(path, x, y) : err;
}

A_Err Close(DRAWBOT_PathRef path)
{
    PF_Err err = PF_Err_NONE;
    OverlayCanvas* canvas = Enter("cb:Close", &err);
    return canvas ? canvas->Close(path) : err;
}

const PF_EffectCustomUISuite1 kCustomUISuite = {GetDrawingReference};
const PF_EffectCustomUIOverlayThemeSuite1 kOverlayThemeSuite = {GetPreferredVertexSize, StrokePath, FillVertex};
const DRAWBOT_DrawbotSuite1 kDrawbotSuite = {GetSupplier};
const DRAWBOT_SupplierSuite1 kSupplierSuite = {NewPath, ReleaseObject};
const DRAWBOT_PathSuite1 kPathSuite = {MoveTo, LineTo, Close};

}  // namespace

void RegisterOverlaySuites(Host& host)
{
    host.suites().Register(kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, &kCustomUISuite);
    host.suites().Register(kPFEffectCustomUIOverlayThemeSuite, kPFEffectCustomUIOverlayThemeSuiteVersion1,
                           &kOverlayThemeSuite);
    host.suites().Register(kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, &kDrawbotSuite);
    host.suites().Register(kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, &kSupplierSuite);
    host.suites().Register(kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, &kPathSuite);
}

}  // namespace pilo
