// The controls of the filter pilo_gradient, written by pilo-shotcut-panel from the effect's parameters, in
// the effect's order. Every property is named by the control and takes the control's own units; `value` is
// the default (a point's in fractions of the frame's width and height), `minimum` and `maximum` what a
// slider spans.
.pragma library

var controls = [
    {"name":"Gradient Geometry","kind":"list","value":"Linear","choices":["Linear","Ellipse","Rectangle","Polygon","Angular"]},
    {"name":"Coord Mode","kind":"list","value":"Size & Angle","choices":["Size & Angle","Two Points"]},
    {"name":"Gradient Center","kind":"point","value":[0.5,0.5]},
    {"name":"Gradient Start","kind":"point","value":[0.5,0.5]},
    {"name":"Gradient End","kind":"point","value":[0.5,0.25]},
    {"name":"Gradient Rotation","kind":"number","value":180.0,"minimum":-3600.0,"maximum":3600.0,"decimals":1,"suffix":"°"},
    {"name":"Gradient Size","kind":"number","value":500.0,"minimum":1.0,"maximum":2000.0,"decimals":1,"suffix":" px"},
    {"name":"Gradient Offset","kind":"number","value":0.0,"minimum":-2.0,"maximum":2.0,"decimals":2,"suffix":" spans"},
    {"name":"Gradient Speed","kind":"number","value":0.0,"minimum":-2.0,"maximum":2.0,"decimals":2,"suffix":" spans/s"},
    {"name":"Form Aspect Ratio","kind":"number","value":100.0,"minimum":5.0,"maximum":200.0,"decimals":1,"suffix":"%"},
    {"name":"Form Points","kind":"number","value":5.0,"minimum":2.0,"maximum":64.0,"decimals":0,"suffix":""},
    {"name":"Form Divisions","kind":"number","value":1.0,"minimum":1.0,"maximum":64.0,"decimals":1,"suffix":""},
    {"name":"Form Direction","kind":"list","value":"Clockwise","choices":["Clockwise","Counter-clockwise"]},
    {"name":"Repeat Mode","kind":"list","value":"Constant","choices":["Cycle","Mirror","Constant"]},
    {"name":"Start Color","kind":"color","value":"#FFFFFF"},
    {"name":"Start Opacity","kind":"number","value":100.0,"minimum":0.0,"maximum":100.0,"decimals":1,"suffix":"%"},
    {"name":"End Color","kind":"color","value":"#000000"},
    {"name":"End Opacity","kind":"number","value":100.0,"minimum":0.0,"maximum":100.0,"decimals":1,"suffix":"%"},
    {"name":"Falloff","kind":"list","value":"Linear","choices":["Linear","Smooth In Out","Smooth In","Smooth Out"]},
    {"name":"Interpolation","kind":"list","value":"RGB","choices":["RGB","Linear RGB","Lab","HCL","HSV CW","HSV CCW","Oklab","OkLCh"]},
    {"name":"Blend Mode","kind":"list","value":"Normal","choices":["None","Normal","Stencil Alpha","Silhouette Alpha","Add","Negative Add","Multiply","Screen","Overlay","Soft Light","Hard Light","Linear Light","Lighten","Darken","Difference","Hue","Saturation","Color","Luminosity","Dither","Dither Only"]},
    {"name":"Opacity","kind":"number","value":100.0,"minimum":0.0,"maximum":100.0,"decimals":1,"suffix":"%"},
    {"name":"Dither (8-bit)","kind":"check","value":false},
    {"name":"Dither Seed","kind":"number","value":1000.0,"minimum":0.0,"maximum":9999.0,"decimals":0,"suffix":""}
];
