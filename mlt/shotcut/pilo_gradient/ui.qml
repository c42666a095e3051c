// The panel of the filter pilo_gradient: one row per control, in the effect's order and units. Numbers and
// points have a keyframes button; the points are also dragged on the video (vui.qml).
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut
import 'panel.js' as Panel

Item {
    id: panel

    // Bumped whenever the filter or the player's position changes: every row reads its value anew.
    property int revision: 0

    width: 400
    height: rows.implicitHeight + 16
    Component.onCompleted: {
        // Shotcut's presets drop every property whose name has a blank (most controls' names do): no preset row.
        if (filter.isNew)
            Panel.setDefaults();
        revision++;
    }

    ColumnLayout {
        id: rows

        anchors.fill: parent
        anchors.margins: 8

        Repeater {
            model: Panel.controls

            Loader {
                property var spec: modelData

                Layout.fillWidth: true
                sourceComponent: spec.kind === 'number' ? numberRow : spec.kind === 'point' ? pointRow : spec.kind === 'list' ? listRow : spec.kind === 'color' ? colorRow : checkRow
                onLoaded: item.spec = spec
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Component {
        id: numberRow

        RowLayout {
            property var spec
            // No writes until the row has read the filter: setting ranges and defaults moves the controls.
            property bool updating: true

            function read() {
                if (!spec)
                    return;
                updating = true;
                slider.value = filter.getDouble(spec.name, Panel.position());
                keys.checked = Panel.keyed(spec.name);
                updating = false;
            }

            // Once the ranges that follow the spec are in place.
            onSpecChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            Label {
                text: spec ? spec.name : ''
                Layout.preferredWidth: 130
                horizontalAlignment: Text.AlignRight
            }

            Shotcut.SliderSpinner {
                id: slider

                Layout.fillWidth: true
                minimumValue: spec ? spec.minimum : 0
                maximumValue: spec ? spec.maximum : 1
                decimals: spec ? spec.decimals : 0
                stepSize: spec ? Math.pow(10, -spec.decimals) : 1
                suffix: spec ? spec.suffix : ''
                onValueChanged: if (!updating && spec) Panel.set(spec.name, value)
            }

            Shotcut.UndoButton {
                onClicked: slider.value = spec.value
            }

            Shotcut.KeyframesButton {
                id: keys

                onToggled: Panel.setKeyframes(spec.name, checked, slider.value)
            }
        }
    }

    Component {
        id: pointRow

        RowLayout {
            property var spec
            property bool updating: true

            function read() {
                if (!spec)
                    return;
                updating = true;
                var p = Panel.point(spec.name);
                xSpin.value = p.x;
                ySpin.value = p.y;
                keys.checked = Panel.keyed(spec.name);
                updating = false;
            }

            function write() {
                if (!updating && spec)
                    Panel.set(spec.name, Panel.pointValue(xSpin.value, ySpin.value));
            }

            onSpecChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            Label {
                text: spec ? spec.name : ''
                Layout.preferredWidth: 130
                horizontalAlignment: Text.AlignRight
            }

            Label { text: 'X' }

            Shotcut.DoubleSpinBox {
                id: xSpin

                Layout.fillWidth: true
                from: -profile.width
                to: 2 * profile.width
                decimals: 1
                stepSize: 1
                suffix: ' px'
                onValueModified: write()
            }

            Label { text: 'Y' }

            Shotcut.DoubleSpinBox {
                id: ySpin

                Layout.fillWidth: true
                from: -profile.height
                to: 2 * profile.height
                decimals: 1
                stepSize: 1
                suffix: ' px'
                onValueModified: write()
            }

            Shotcut.UndoButton {
                onClicked: {
                    xSpin.value = spec.value[0] * profile.width;
                    ySpin.value = spec.value[1] * profile.height;
                    write();
                }
            }

            Shotcut.KeyframesButton {
                id: keys

                onToggled: Panel.setKeyframes(spec.name, checked, Panel.pointValue(xSpin.value, ySpin.value))
            }
        }
    }

    Component {
        id: listRow

        RowLayout {
            property var spec
            property bool updating: true

            function read() {
                if (!spec)
                    return;
                updating = true;
                combo.currentIndex = Math.max(spec.choices.indexOf(filter.get(spec.name)), 0);
                updating = false;
            }

            onSpecChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            Label {
                text: spec ? spec.name : ''
                Layout.preferredWidth: 130
                horizontalAlignment: Text.AlignRight
            }

            Shotcut.ComboBox {
                id: combo

                Layout.fillWidth: true
                model: spec ? spec.choices : []
                onActivated: if (!updating) filter.set(spec.name, spec.choices[index])
            }

            Shotcut.UndoButton {
                onClicked: {
                    combo.currentIndex = spec.choices.indexOf(spec.value);
                    filter.set(spec.name, spec.value);
                }
            }
        }
    }

    Component {
        id: colorRow

        RowLayout {
            property var spec
            property bool updating: true

            function read() {
                if (!spec)
                    return;
                updating = true;
                picker.value = filter.get(spec.name);
                updating = false;
            }

            onSpecChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            Label {
                text: spec ? spec.name : ''
                Layout.preferredWidth: 130
                horizontalAlignment: Text.AlignRight
            }

            Shotcut.ColorPicker {
                id: picker

                Layout.fillWidth: true
                // #RRGGBB, as the filter takes it.
                onValueChanged: if (!updating && spec) filter.set(spec.name, ('' + value).toUpperCase().replace(/^#([0-9A-F]{2})?([0-9A-F]{6})$/, '#$2'))
            }

            Shotcut.UndoButton {
                onClicked: picker.value = spec.value
            }
        }
    }

    Component {
        id: checkRow

        RowLayout {
            property var spec
            property bool updating: true

            function read() {
                if (!spec)
                    return;
                updating = true;
                box.checked = ['on', '1', 'true'].indexOf(filter.get(spec.name)) >= 0;
                updating = false;
            }

            onSpecChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            Label {
                Layout.preferredWidth: 130
            }

            CheckBox {
                id: box

                Layout.fillWidth: true
                text: spec ? spec.name : ''
                onToggled: filter.set(spec.name, checked ? 'on' : 'off')
            }

            Shotcut.UndoButton {
                onClicked: {
                    box.checked = spec.value;
                    filter.set(spec.name, spec.value ? 'on' : 'off');
                }
            }
        }
    }

    Connections {
        target: filter
        function onChanged() { revision++; }
    }

    Connections {
        target: producer
        function onPositionChanged() { revision++; }
    }
}
