// Shotcut's entry for the MLT filter pilo_gradient, written by pilo-shotcut-panel from the effect's
// parameters: its name in the filter list, its panels and the properties its keyframes can animate. Each
// property is named by the effect's control and takes the control's own units; a point is written as a
// rectangle of no size at the point.
import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    objectName: 'piloGradient'
    name: qsTr('Pilo Gradient')
    keywords: qsTr('gradient linear ellipse rectangle polygon angular ramp colour blend', 'search keywords for the Pilo Gradient video filter') + ' pilo gradient'
    mlt_service: 'pilo_gradient'
    qml: 'ui.qml'
    vui: 'vui.qml'

    keyframes {
        allowAnimateIn: false
        allowAnimateOut: false
        parameters: [
            Parameter { name: qsTr('Gradient Center'); property: 'Gradient Center'; isRectangle: true },
            Parameter { name: qsTr('Gradient Start'); property: 'Gradient Start'; isRectangle: true },
            Parameter { name: qsTr('Gradient End'); property: 'Gradient End'; isRectangle: true },
            Parameter { name: qsTr('Gradient Rotation'); property: 'Gradient Rotation'; isCurve: true; minimum: -3600; maximum: 3600 },
            Parameter { name: qsTr('Gradient Size'); property: 'Gradient Size'; isCurve: true; minimum: 1; maximum: 2000 },
            Parameter { name: qsTr('Gradient Offset'); property: 'Gradient Offset'; isCurve: true; minimum: -2; maximum: 2 },
            Parameter { name: qsTr('Gradient Speed'); property: 'Gradient Speed'; isCurve: true; minimum: -2; maximum: 2 },
            Parameter { name: qsTr('Form Aspect Ratio'); property: 'Form Aspect Ratio'; isCurve: true; minimum: 5; maximum: 200 },
            Parameter { name: qsTr('Form Points'); property: 'Form Points'; isCurve: true; minimum: 2; maximum: 64 },
            Parameter { name: qsTr('Form Divisions'); property: 'Form Divisions'; isCurve: true; minimum: 1; maximum: 64 },
            Parameter { name: qsTr('Start Opacity'); property: 'Start Opacity'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('End Opacity'); property: 'End Opacity'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Opacity'); property: 'Opacity'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Dither Seed'); property: 'Dither Seed'; isCurve: true; minimum: 0; maximum: 9999 },
            Parameter { name: qsTr('Stop Count'); property: 'Stop Count'; isCurve: true; minimum: 2; maximum: 8 },
            Parameter { name: qsTr('Stop 2 Opacity'); property: 'Stop 2 Opacity'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 2 Position'); property: 'Stop 2 Position'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 3 Opacity'); property: 'Stop 3 Opacity'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 3 Position'); property: 'Stop 3 Position'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 4 Opacity'); property: 'Stop 4 Opacity'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 4 Position'); property: 'Stop 4 Position'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 5 Opacity'); property: 'Stop 5 Opacity'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 5 Position'); property: 'Stop 5 Position'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 6 Opacity'); property: 'Stop 6 Opacity'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 6 Position'); property: 'Stop 6 Position'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 7 Opacity'); property: 'Stop 7 Opacity'; isCurve: true; minimum: 0; maximum: 100 },
            Parameter { name: qsTr('Stop 7 Position'); property: 'Stop 7 Position'; isCurve: true; minimum: 0; maximum: 100 }
        ]
    }
}
