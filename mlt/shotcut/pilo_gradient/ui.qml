// The panel of the filter pilo_gradient: one row per control, in the effect's order and units, from the table
// the effect's parameters write (controls.js). Numbers and points have a keyframes button; the points are also
// dragged on the video (vui.qml). A row the effect says does not apply to the current values is hidden or
// greyed, as the filter publishes it (Panel.states).
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut
import 'panel.js' as Panel

Item {
    id: panel

    // Bumped whenever the filter or the player's position changes: every row reads its value anew.
    property int revision: 0
    // Which rows apply, as the filter publishes it: read anew with every revision.
    property var states: ({})
    // Every row's label column: as wide as the longest name where the dock is wide; in Shotcut's narrowest
    // Filters dock (its default layout, beside the list of filters) it leaves the controls their room and
    // longer names wrap.
    property real widestName: 90
    property real labelWidth: Math.min(widestName, Math.max(90, width - 220))

    onRevisionChanged: states = Panel.states()
    width: 310
    height: rows.implicitHeight + 16
    Component.onCompleted: {
        // Shotcut's presets drop every property whose name has a blank (most controls' names do): no preset row.
        if (filter.isNew)
            Panel.setDefaults();
        var widest = 0;
        for (var i = 0; i < Panel.controls.length; i++) {
            nameMetrics.text = Panel.controls[i].name;
            widest = Math.max(widest, nameMetrics.advanceWidth);
        }
        widestName = Math.ceil(widest) + 4;
        revision++;
    }

    TextMetrics {
        id: nameMetrics
    }

    ColumnLayout {
        id: rows

        anchors.fill: parent
        anchors.margins: 8

        Repeater {
            model: Panel.controls

            Loader {
                property var entry: modelData
                property string rowState: Panel.state(panel.states, modelData.name)

                visible: rowState !== 'hidden'
                enabled: rowState === 'shown'
                Layout.fillWidth: true
                sourceComponent: entry.kind === 'number' ? numberRow : entry.kind === 'point' ? pointRow : entry.kind === 'list' ? listRow : entry.kind === 'color' ? colorRow : checkRow
                onLoaded: item.entry = entry
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    component RowLabel: Label {
        property var entry

        text: entry ? entry.name : ''
        Layout.preferredWidth: panel.labelWidth
        Layout.maximumWidth: panel.labelWidth
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.WordWrap
    }

    Component {
        id: numberRow

        RowLayout {
            property var entry
            // No writes until the row has read the filter: setting ranges and defaults moves the controls.
            property bool updating: true

            function read() {
                if (!entry)
                    return;
                updating = true;
                slider.value = filter.getDouble(entry.name, Panel.position());
                keys.checked = Panel.keyed(entry.name);
                updating = false;
            }

            // Once the row's control and its ranges are in place.
            onEntryChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            RowLabel {
                entry: parent.entry
            }

            Shotcut.SliderSpinner {
                id: slider

                Layout.fillWidth: true
                minimumValue: entry ? entry.minimum : 0
                maximumValue: entry ? entry.maximum : 1
                decimals: entry ? entry.decimals : 0
                stepSize: entry ? Math.pow(10, -entry.decimals) : 1
                suffix: entry ? entry.suffix : ''
                onValueChanged: if (!updating && entry) Panel.set(entry.name, value)
            }

            Shotcut.UndoButton {
                onClicked: slider.value = entry.value
            }

            Shotcut.KeyframesButton {
                id: keys

                onToggled: Panel.setKeyframes(entry.name, checked, slider.value)
            }
        }
    }

    Component {
        id: pointRow

        RowLayout {
            property var entry
            property bool updating: true

            function read() {
                if (!entry)
                    return;
                updating = true;
                var p = Panel.point(entry.name);
                xSpin.value = p.x;
                ySpin.value = p.y;
                keys.checked = Panel.keyed(entry.name);
                updating = false;
            }

            function write() {
                if (!updating && entry)
                    Panel.set(entry.name, Panel.pointValue(xSpin.value, ySpin.value));
            }

            onEntryChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            RowLabel {
                entry: parent.entry
            }

            // x above y: side by side they would not fit the narrowest dock.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Shotcut.DoubleSpinBox {
                    id: xSpin

                    Layout.fillWidth: true
                    prefix: 'X '
                    from: -profile.width
                    to: 2 * profile.width
                    decimals: 1
                    stepSize: 1
                    suffix: ' px'
                    onValueModified: write()
                }

                Shotcut.DoubleSpinBox {
                    id: ySpin

                    Layout.fillWidth: true
                    prefix: 'Y '
                    from: -profile.height
                    to: 2 * profile.height
                    decimals: 1
                    stepSize: 1
                    suffix: ' px'
                    onValueModified: write()
                }
            }

            Shotcut.UndoButton {
                onClicked: {
                    xSpin.value = entry.value[0] * profile.width;
                    ySpin.value = entry.value[1] * profile.height;
                    write();
                }
            }

            Shotcut.KeyframesButton {
                id: keys

                onToggled: Panel.setKeyframes(entry.name, checked, Panel.pointValue(xSpin.value, ySpin.value))
            }
        }
    }

    Component {
        id: listRow

        RowLayout {
            property var entry
            property bool updating: true

            function read() {
                if (!entry)
                    return;
                updating = true;
                combo.currentIndex = Math.max(entry.choices.indexOf(filter.get(entry.name)), 0);
                updating = false;
            }

            onEntryChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            RowLabel {
                entry: parent.entry
            }

            Shotcut.ComboBox {
                id: combo

                Layout.fillWidth: true
                model: entry ? entry.choices : []
                onActivated: if (!updating) filter.set(entry.name, entry.choices[index])

                // The list's items take '&' for a shortcut's mark ("Size & Angle" would read "Size _Angle").
                delegate: ItemDelegate {
                    width: combo.width
                    text: modelData.replace(/&/g, '&&')
                    highlighted: combo.highlightedIndex === index
                }
            }

            Shotcut.UndoButton {
                onClicked: {
                    combo.currentIndex = entry.choices.indexOf(entry.value);
                    filter.set(entry.name, entry.value);
                }
            }
        }
    }

    Component {
        id: colorRow

        RowLayout {
            property var entry
            property bool updating: true

            function read() {
                if (!entry)
                    return;
                updating = true;
                picker.value = filter.get(entry.name);
                updating = false;
            }

            onEntryChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            RowLabel {
                entry: parent.entry
            }

            Shotcut.ColorPicker {
                id: picker

                Layout.fillWidth: true
                // #RRGGBB, as the filter takes it.
                onValueChanged: if (!updating && entry) filter.set(entry.name, ('' + value).toUpperCase().replace(/^#([0-9A-F]{2})?([0-9A-F]{6})$/, '#$2'))
            }

            Shotcut.UndoButton {
                onClicked: picker.value = entry.value
            }
        }
    }

    Component {
        id: checkRow

        RowLayout {
            property var entry
            property bool updating: true

            function read() {
                if (!entry)
                    return;
                updating = true;
                box.checked = ['on', '1', 'true'].indexOf(filter.get(entry.name)) >= 0;
                updating = false;
            }

            onEntryChanged: Qt.callLater(read)

            Connections {
                target: panel
                function onRevisionChanged() { read(); }
            }

            Item {
                Layout.preferredWidth: panel.labelWidth
            }

            CheckBox {
                id: box

                Layout.fillWidth: true
                text: entry ? entry.name : ''
                onToggled: filter.set(entry.name, checked ? 'on' : 'off')
            }

            Shotcut.UndoButton {
                onClicked: {
                    box.checked = entry.value;
                    filter.set(entry.name, entry.value ? 'on' : 'off');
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
