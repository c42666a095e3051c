// The controls of the filter pilo_gradient and how the panel and the handles on the video read and write
// them. Every property is named by the effect's control and takes the control's own units: popups by
// name, colours #RRGGBB, the checkbox on/off, numbers as shown; a point as a rectangle of no size at the
// point, in the profile's pixels, which Shotcut keyframes as it keyframes its own rectangles.

// In the effect's order; `value` is the default. Point defaults are fractions of the frame.
var controls = [
    { name: 'Gradient Geometry', kind: 'list', value: 'Linear', choices: ['Linear', 'Ellipse', 'Rectangle', 'Polygon', 'Angular'] },
    { name: 'Coord Mode', kind: 'list', value: 'Size & Angle', choices: ['Size & Angle', 'Two Points'] },
    { name: 'Gradient Center', kind: 'point', value: [0.5, 0.5] },
    { name: 'Gradient Start', kind: 'point', value: [0.5, 0.5] },
    { name: 'Gradient End', kind: 'point', value: [0.5, 0.25] },
    { name: 'Gradient Rotation', kind: 'number', value: 180, minimum: -360, maximum: 360, decimals: 1, suffix: ' °' },
    { name: 'Gradient Size', kind: 'number', value: 500, minimum: 1, maximum: 2000, decimals: 1, suffix: ' px' },
    { name: 'Gradient Offset', kind: 'number', value: 0, minimum: -2, maximum: 2, decimals: 2, suffix: '' },
    { name: 'Gradient Speed', kind: 'number', value: 0, minimum: -2, maximum: 2, decimals: 2, suffix: '' },
    { name: 'Form Aspect Ratio', kind: 'number', value: 100, minimum: 5, maximum: 200, decimals: 1, suffix: ' %' },
    { name: 'Form Points', kind: 'number', value: 5, minimum: 2, maximum: 64, decimals: 0, suffix: '' },
    { name: 'Form Divisions', kind: 'number', value: 1, minimum: 1, maximum: 64, decimals: 1, suffix: '' },
    { name: 'Form Direction', kind: 'list', value: 'Clockwise', choices: ['Clockwise', 'Counter-clockwise'] },
    { name: 'Repeat Mode', kind: 'list', value: 'Constant', choices: ['Cycle', 'Mirror', 'Constant'] },
    { name: 'Start Color', kind: 'color', value: '#FFFFFF' },
    { name: 'Start Opacity', kind: 'number', value: 100, minimum: 0, maximum: 100, decimals: 1, suffix: ' %' },
    { name: 'End Color', kind: 'color', value: '#000000' },
    { name: 'End Opacity', kind: 'number', value: 100, minimum: 0, maximum: 100, decimals: 1, suffix: ' %' },
    { name: 'Falloff', kind: 'list', value: 'Linear', choices: ['Linear', 'Smooth In Out', 'Smooth In', 'Smooth Out'] },
    { name: 'Interpolation', kind: 'list', value: 'RGB', choices: ['RGB', 'Linear RGB', 'Lab', 'HCL', 'HSV CW', 'HSV CCW', 'Oklab', 'OkLCh'] },
    { name: 'Blend Mode', kind: 'list', value: 'Normal', choices: ['None', 'Normal', 'Stencil Alpha', 'Silhouette Alpha', 'Add', 'Negative Add', 'Multiply', 'Screen', 'Overlay', 'Soft Light', 'Hard Light', 'Linear Light', 'Lighten', 'Darken', 'Difference', 'Hue', 'Saturation', 'Color', 'Luminosity', 'Dither', 'Dither Only'] },
    { name: 'Opacity', kind: 'number', value: 100, minimum: 0, maximum: 100, decimals: 1, suffix: ' %' },
    { name: 'Dither (8-bit)', kind: 'check', value: false },
    { name: 'Dither Seed', kind: 'number', value: 1000, minimum: 0, maximum: 9999, decimals: 0, suffix: '' }
];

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

// Which points place the gradient: the two points for a Linear gradient placed by Two Points, else the centre.
function twoPoints() {
    return filter.get('Gradient Geometry') === 'Linear' && filter.get('Coord Mode') === 'Two Points';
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
