// How the panel and the handles on the video read and write the controls of the filter pilo_gradient. Every
// property is named by the effect's control and takes the control's own units: popups by name, colours
// #RRGGBB, the checkbox on/off, numbers as shown; a point as a rectangle of no size at the point, in the
// profile's pixels, which Shotcut keyframes as it keyframes its own rectangles.

.import 'controls.js' as Table

// In the effect's order, written from the effect's parameters (controls.js).
var controls = Table.controls;

// The filter's position of the frame the player shows.
function position() {
    return Math.max(producer.position - (filter.in - producer.in), 0);
}

function keyed(name) {
    return filter.keyframeCount(name) > 0;
}

// A point in the profile's pixels; a rectangle's centre, so that a box written by another editor reads
// as the filter reads it.
function point(name) {
    var r = filter.getRect(name, position());
    return Qt.point(r.x + r.width / 2, r.y + r.height / 2);
}

function pointValue(x, y) {
    return Qt.rect(x, y, 0, 0);
}

// Sets a number or a point: a keyframe at the player's position once the property has keyframes.
function set(name, value) {
    if (keyed(name))
        filter.set(name, value, position());
    else
        filter.set(name, value);
}

// Keyframes on: the current value becomes the first keyframe; off: the current value stays, unanimated.
function setKeyframes(name, on, value) {
    filter.resetProperty(name);
    if (on)
        filter.set(name, value, position());
    else
        filter.set(name, value);
}

// Which controls apply to the current values, as the effect decides: the filter publishes it as JSON in
// `_pilo_controls`, each property "shown", "greyed" or "hidden". A filter that does not publish it (an older
// module) leaves every control shown.
function states() {
    var text = filter.get('_pilo_controls');
    if (!text)
        return {};
    try {
        var parsed = JSON.parse(text);
        return parsed && typeof parsed === 'object' ? parsed : {};
    } catch (e) {
        return {};
    }
}

function state(all, name) {
    var s = all[name];
    return s === 'greyed' || s === 'hidden' ? s : 'shown';
}

// The effect's overlay for the frame the player shows: the filter draws it for the frame named by
// `_pilo_overlay_frame` (the filter's own position) and publishes it in `_pilo_overlay`, strokes and vertices
// in the profile's pixels. Null when there is none.
function overlay() {
    var text = filter.get('_pilo_overlay');
    if (!text)
        return null;
    try {
        var parsed = JSON.parse(text);
        return parsed && parsed.strokes ? parsed : null;
    } catch (e) {
        return null;
    }
}

// Names the frame the player shows to the filter. Not an edit: no signal goes out, so neither the project's
// modified flag nor the panel hears of it.
function showOverlayAt(frame) {
    var text = String(frame);
    if (filter.get('_pilo_overlay_frame') === text)
        return;
    var blocked = filter.blockSignals;
    filter.blockSignals = true;
    filter.set('_pilo_overlay_frame', text);
    filter.blockSignals = blocked;
}

// Every control at its default, for a filter just added.
function setDefaults() {
    for (var i = 0; i < controls.length; i++) {
        var c = controls[i];
        if (c.kind === 'point')
            filter.set(c.name, pointValue(c.value[0] * profile.width, c.value[1] * profile.height));
        else if (c.kind === 'check')
            filter.set(c.name, c.value ? 'on' : 'off');
        else
            filter.set(c.name, c.value);
    }
}
