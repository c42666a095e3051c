// Handles on the video for the filter pilo_gradient: the centre, or for a Linear gradient placed by two
// points its start and end joined by a line. Dragging a handle moves the point (a keyframe at the player's
// position once the point has keyframes).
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
    property bool twoPoints: false

    // Places every handle from the filter's values at the player's position.
    function read() {
        twoPoints = Panel.twoPoints();
        for (var i = 0; i < handles.count; i++) {
            var h = handles.itemAt(i);
            if (!h || h.dragging)
                continue;
            var p = Panel.point(h.property);
            h.x = p.x * scaleX - handleSize / 2;
            h.y = p.y * scaleY - handleSize / 2;
        }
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

            // The gradient's axis from start to end.
            Canvas {
                id: axis

                anchors.fill: parent
                visible: twoPoints
                onPaint: {
                    var ctx = getContext('2d');
                    ctx.clearRect(0, 0, width, height);
                    ctx.lineWidth = Math.max(2 / zoom, 1);
                    ctx.strokeStyle = 'white';
                    ctx.beginPath();
                    var s = handles.itemAt(1), e = handles.itemAt(2);
                    if (!s || !e)
                        return;
                    ctx.moveTo(s.x + handleSize / 2, s.y + handleSize / 2);
                    ctx.lineTo(e.x + handleSize / 2, e.y + handleSize / 2);
                    ctx.stroke();
                }
            }

            Repeater {
                id: handles

                model: ['Gradient Center', 'Gradient Start', 'Gradient End']

                Rectangle {
                    property string property: modelData
                    property alias dragging: mouse.pressed

                    visible: index === 0 ? !twoPoints : twoPoints
                    width: handleSize
                    height: handleSize
                    radius: handleSize / 2
                    color: 'white'
                    border.color: 'black'
                    border.width: Math.max(1 / zoom, 1)
                    opacity: 0.85
                    onXChanged: axis.requestPaint()
                    onYChanged: axis.requestPaint()

                    Text {
                        anchors.centerIn: parent
                        font.pixelSize: handleSize * 0.6
                        text: ['C', 'S', 'E'][index]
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
