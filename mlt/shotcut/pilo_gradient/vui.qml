// Handles on the video for the filter pilo_gradient: one for each point the effect says applies to the current
// values (the centre, or the start and end of a Linear gradient placed by two points), over the effect's own
// overlay for the frame the player shows (its isolines, axis and markers, as the filter publishes them).
// Dragging a handle moves the point (a keyframe at the player's position once the point has keyframes).
import QtQuick 2.12
import Shotcut.Controls 1.0 as Shotcut
import 'panel.js' as Panel

Shotcut.VuiBase {
    id: vui

    property real zoom: video.zoom > 0 ? video.zoom : 1
    property real handleSize: Math.max(Math.round(18 / zoom), 8)
    // Video pixels per profile pixel.
    property real scaleX: video.rect.width / profile.width
    property real scaleY: video.rect.height / profile.height
    property var states: ({})
    property var strokes: null

    // Places every handle from the filter's values at the player's position, and asks the filter for the
    // overlay of that frame.
    function read() {
        Panel.showOverlayAt(Panel.position());
        states = Panel.states();
        strokes = Panel.overlay();
        for (var i = 0; i < handles.count; i++) {
            var h = handles.itemAt(i);
            if (!h || h.dragging)
                continue;
            var p = Panel.point(h.property);
            h.x = p.x * scaleX - handleSize / 2;
            h.y = p.y * scaleY - handleSize / 2;
        }
        overlay.requestPaint();
    }

    function shown(name) {
        return Panel.state(states, name) === 'shown';
    }

    Component.onCompleted: read()
    onScaleXChanged: read()
    onScaleYChanged: read()

    Flickable {
        anchors.fill: parent
        interactive: false
        clip: true
        contentWidth: video.rect.width * zoom
        contentHeight: video.rect.height * zoom
        contentX: video.offset.x
        contentY: video.offset.y

        Item {
            x: video.rect.x
            y: video.rect.y
            width: video.rect.width
            height: video.rect.height
            scale: zoom

            // The effect's overlay, in the profile's pixels: each stroke dark under light so that it reads over
            // any picture, then the vertices as small squares; with no overlay published, the axis from start to
            // end.
            Canvas {
                id: overlay

                anchors.fill: parent
                onPaint: {
                    var ctx = getContext('2d');
                    ctx.clearRect(0, 0, width, height);
                    var line = Math.max(1.5 / zoom, 1);
                    var doc = vui.strokes;
                    var paths = [];
                    if (doc) {
                        for (var i = 0; i < doc.strokes.length; i++)
                            paths.push({ points: doc.strokes[i].points, closed: doc.strokes[i].closed });
                    } else if (shown('Gradient Start') && shown('Gradient End')) {
                        var s = Panel.point('Gradient Start'), e = Panel.point('Gradient End');
                        paths.push({ points: [[s.x, s.y], [e.x, e.y]], closed: false });
                    }
                    for (var pass = 0; pass < 2; pass++) {
                        ctx.lineWidth = pass === 0 ? 3 * line : line;
                        ctx.strokeStyle = pass === 0 ? 'rgba(0, 0, 0, 0.6)' : 'white';
                        for (var j = 0; j < paths.length; j++) {
                            var pts = paths[j].points;
                            if (pts.length < 2)
                                continue;
                            ctx.beginPath();
                            ctx.moveTo(pts[0][0] * scaleX, pts[0][1] * scaleY);
                            for (var k = 1; k < pts.length; k++)
                                ctx.lineTo(pts[k][0] * scaleX, pts[k][1] * scaleY);
                            if (paths[j].closed)
                                ctx.closePath();
                            ctx.stroke();
                        }
                    }
                    if (doc && doc.vertices) {
                        var half = Math.max(3 / zoom, 2);
                        ctx.fillStyle = 'white';
                        ctx.strokeStyle = 'black';
                        ctx.lineWidth = line;
                        for (var v = 0; v < doc.vertices.length; v++) {
                            var x = doc.vertices[v][0] * scaleX, y = doc.vertices[v][1] * scaleY;
                            ctx.fillRect(x - half, y - half, 2 * half, 2 * half);
                            ctx.strokeRect(x - half, y - half, 2 * half, 2 * half);
                        }
                    }
                }
            }

            // One handle per point control, in the table's order, shown where the effect shows the point.
            Repeater {
                id: handles

                model: Panel.controls.filter(function (c) { return c.kind === 'point'; })

                Rectangle {
                    property string property: modelData.name
                    property alias dragging: mouse.pressed

                    visible: shown(property)
                    width: handleSize
                    height: handleSize
                    radius: handleSize / 2
                    color: 'white'
                    border.color: 'black'
                    border.width: Math.max(1 / zoom, 1)
                    opacity: 0.85

                    Text {
                        anchors.centerIn: parent
                        font.pixelSize: handleSize * 0.6
                        // The point's name's last word: Center, Start, End.
                        text: property.split(' ').pop().charAt(0)
                    }

                    MouseArea {
                        id: mouse

                        anchors.fill: parent
                        cursorShape: Qt.SizeAllCursor
                        drag.target: parent
                        drag.threshold: 0
                        onPositionChanged: {
                            var h = parent;
                            Panel.set(h.property, Panel.pointValue((h.x + handleSize / 2) / scaleX, (h.y + handleSize / 2) / scaleY));
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: filter
        function onChanged() { read(); }
    }

    Connections {
        target: producer
        function onPositionChanged() { read(); }
    }
}
