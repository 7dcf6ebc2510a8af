#!/usr/bin/env python3
"""Writes the example meshes of this folder. Run from anywhere: python3 make_examples.py"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# The six faces of the unit box: outward normal, and the corners counter-clockwise seen from
# outside.
BOX_FACES = [
    ((0, 0, -1), [(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)]),
    ((0, 0, 1), [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]),
    ((0, -1, 0), [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]),
    ((1, 0, 0), [(1, 0, 0), (1, 1, 0), (1, 1, 1), (1, 0, 1)]),
    ((0, 1, 0), [(1, 1, 0), (0, 1, 0), (0, 1, 1), (1, 1, 1)]),
    ((-1, 0, 0), [(0, 1, 0), (0, 0, 0), (0, 0, 1), (0, 1, 1)]),
]


def fmt(x):
    return ("%.6f" % x).rstrip("0").rstrip(".") if abs(x) > 5e-7 else "0"


def write(name, comment, vertices, faces, normals=None, uvs=None):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("# %s\n# made by examples/make_examples.py\n" % comment)
        for v in vertices:
            f.write("v %s\n" % " ".join(fmt(c) for c in v))
        for t in uvs or []:
            f.write("vt %s\n" % " ".join(fmt(c) for c in t))
        for n in normals or []:
            f.write("vn %s\n" % " ".join(fmt(c) for c in n))
        for face in faces:
            corners = []
            for i in face:
                k = str(i + 1)
                if uvs and normals:
                    corners.append("%s/%s/%s" % (k, k, k))
                elif normals:
                    corners.append("%s//%s" % (k, k))
                elif uvs:
                    corners.append("%s/%s" % (k, k))
                else:
                    corners.append(k)
            f.write("f %s\n" % " ".join(corners))


def box_split_normals():
    vertices, normals, faces = [], [], []
    for normal, corners in BOX_FACES:
        faces.append([len(vertices) + i for i in range(4)])
        for c in corners:
            vertices.append(c)
            normals.append(normal)
    write("box_split_normals.obj", "unit box, each face with its own vertices and normal",
          vertices, faces, normals=normals)


def uv_box():
    # Each face gets its own cell of a 3 x 2 texture atlas; no normals, so the tool derives
    # them from the geometry.
    vertices, uvs, faces = [], [], []
    cell = [(0, 0), (1, 0), (1, 1), (0, 1)]
    for index, (_, corners) in enumerate(BOX_FACES):
        u0, v0 = (index % 3) / 3.0, (index // 3) / 2.0
        faces.append([len(vertices) + i for i in range(4)])
        for c, (du, dv) in zip(corners, cell):
            vertices.append(c)
            uvs.append((u0 + du / 3.0, v0 + dv / 2.0))
    write("uv_box.obj", "unit box mapped onto a 3 x 2 texture atlas, without normals",
          vertices, faces, uvs=uvs)


def stepped_shaft(segments=32):
    # Three coaxial cylinders along z, each narrower than the one below: smooth sides, and
    # sharp rims where the sides meet the flat end and step faces.
    steps = [(1.0, 0.0, 1.0), (0.7, 1.0, 2.0), (0.4, 2.0, 3.2)]
    vertices, normals, faces = [], [], []

    def ring(radius, z, normal_of):
        start = len(vertices)
        for s in range(segments):
            a = 2 * math.pi * s / segments
            x, y = math.cos(a), math.sin(a)
            vertices.append((radius * x, radius * y, z))
            normals.append(normal_of(x, y))
        return start

    def band(lower, upper):
        for s in range(segments):
            t = (s + 1) % segments
            faces.append([lower + s, lower + t, upper + t, upper + s])

    def disk(start, center, up):
        for s in range(segments):
            t = (s + 1) % segments
            faces.append([center, start + s, start + t] if up else [center, start + t, start + s])

    # bottom end
    bottom_center = len(vertices)
    vertices.append((0, 0, 0))
    normals.append((0, 0, -1))
    disk(ring(steps[0][0], 0.0, lambda x, y: (0, 0, -1)), bottom_center, False)
    for i, (radius, z0, z1) in enumerate(steps):
        side = lambda x, y: (x, y, 0)
        band(ring(radius, z0, side), ring(radius, z1, side))
        if i + 1 < len(steps):
            # the step: an annulus facing up between this radius and the next
            up = lambda x, y: (0, 0, 1)
            outer = ring(radius, z1, up)
            inner = ring(steps[i + 1][0], z1, up)
            band(outer, inner)
    top_center = len(vertices)
    vertices.append((0, 0, steps[-1][2]))
    normals.append((0, 0, 1))
    disk(ring(steps[-1][0], steps[-1][2], lambda x, y: (0, 0, 1)), top_center, True)
    write("stepped_shaft.obj", "three coaxial cylinders, smooth sides and sharp rims",
          vertices, faces, normals=normals)


if __name__ == "__main__":
    box_split_normals()
    uv_box()
    stepped_shaft()
