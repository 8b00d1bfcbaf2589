#!/usr/bin/python3
"""Rewrites the PP-OCRv4 text detection and recognition networks into the two model files the
program loads with OpenCV's dnn module (4.6), which cannot import them as shipped.

  text-detection.onnx    the detector: Clip bounds as attributes, Resize in its opset-10 form.
  text-recognition.onnx  the recogniser: every shape computation folded into constant Reshape
                         targets, LayerNorm statistics and scales as matrix products, every
                         matrix product with a bias as Gemm, the classifier cut to Latin, Cyrillic
                         and punctuation characters; the character list of the classifier's
                         outputs is stored in the file's metadata under the key "character"
                         (one character per line, in class order after the CTC blank).

Usage: build-ocr-models.py SOURCE_DIR OUT_DIR [--check]
SOURCE_DIR holds ch_PP-OCRv4_det_infer.onnx, ch_PP-OCRv4_rec_infer.onnx and ppocr_keys_v1.txt.
--check compares each rewritten network with the original on random inputs (a small numpy
evaluator of the operators these networks use) and prints the largest difference.
"""
import argparse
import os
import sys
import tempfile
import unicodedata

import numpy as np
import onnx
from onnx import helper, numpy_helper, shape_inference

DETECTOR_SOURCE = "ch_PP-OCRv4_det_infer.onnx"
RECOGNISER_SOURCE = "ch_PP-OCRv4_rec_infer.onnx"
CHARACTERS_SOURCE = "ppocr_keys_v1.txt"
DETECTOR_OUT = "text-detection.onnx"
RECOGNISER_OUT = "text-recognition.onnx"
RECOGNISER_HEIGHT = 48
RECOGNISER_WIDTH = 320  # the declared width; any width runs


# --- graph helpers ---------------------------------------------------------------------------

def constants_of(graph):
    """Values of Constant nodes and initializers by output name."""
    values = {t.name: numpy_helper.to_array(t) for t in graph.initializer}
    for node in graph.node:
        if node.op_type == "Constant":
            values[node.output[0]] = numpy_helper.to_array(node.attribute[0].t)
    return values


def constant_node(name, value):
    return helper.make_node("Constant", [], [name], value=numpy_helper.from_array(np.asarray(value), name))


def consumers_of(graph):
    users = {}
    for node in graph.node:
        for name in node.input:
            users.setdefault(name, []).append(node)
    return users


def drop_dead_nodes(graph):
    """Removes nodes whose outputs nothing uses (repeatedly: whole dead chains)."""
    wanted = {o.name for o in graph.output}
    while True:
        used = set(wanted)
        for node in graph.node:
            used.update(node.input)
        alive = [n for n in graph.node if any(o in used for o in n.output)]
        if len(alive) == len(graph.node):
            return
        del graph.node[:]
        graph.node.extend(alive)


def clear_shapes(graph):
    del graph.value_info[:]


def set_input_shape(graph, dims):
    shape = graph.input[0].type.tensor_type.shape
    for dim, value in zip(shape.dim, dims):
        dim.Clear()
        if isinstance(value, int):
            dim.dim_value = value
        else:
            dim.dim_param = value


def static_shapes(model, width):
    """Shapes of every tensor for a 1×3×48×width input."""
    probe = onnx.ModelProto()
    probe.CopyFrom(model)
    clear_shapes(probe.graph)
    set_input_shape(probe.graph, [1, 3, RECOGNISER_HEIGHT, width])
    inferred = shape_inference.infer_shapes(probe)
    shapes = {}
    for info in list(inferred.graph.value_info) + list(inferred.graph.output) + list(inferred.graph.input):
        dims = info.type.tensor_type.shape.dim
        shapes[info.name] = [d.dim_value if d.HasField("dim_value") else None for d in dims]
    return shapes


def width_free_shapes(model):
    """Shapes with -1 where a dimension follows the input width."""
    a = static_shapes(model, RECOGNISER_WIDTH)
    b = static_shapes(model, RECOGNISER_WIDTH * 2)
    shapes = {}
    for name, dims in a.items():
        other = b.get(name)
        if other is None or len(other) != len(dims) or None in dims:
            continue
        shapes[name] = [d if d == o else -1 for d, o in zip(dims, other)]
    return shapes


# --- detector --------------------------------------------------------------------------------

def rewrite_detector(model):
    graph = model.graph
    values = constants_of(graph)
    nodes = []
    for node in graph.node:
        if node.op_type == "Clip" and len(node.input) == 3:
            low, high = (float(values[name]) for name in node.input[1:])
            nodes.append(helper.make_node("Clip", [node.input[0]], list(node.output), name=node.name, min=low, max=high))
        elif node.op_type == "Resize":
            attrs = {a.name: helper.get_attribute_value(a) for a in node.attribute}
            if attrs.get("mode", b"nearest") != b"nearest" or values[node.input[1]].size != 0:
                raise SystemExit(f"unexpected Resize {node.name}: {attrs}")
            nodes.append(helper.make_node("Resize", [node.input[0], node.input[2]], list(node.output), name=node.name,
                                          mode="nearest"))
        else:
            nodes.append(node)
    del graph.node[:]
    graph.node.extend(nodes)
    drop_dead_nodes(graph)
    clear_shapes(graph)
    del model.opset_import[:]
    model.opset_import.extend([helper.make_opsetid("", 10)])
    return model


# --- recogniser ------------------------------------------------------------------------------

def shape_entries(name, graph, producers, ranks):
    """What a shape tensor is made of: ('value', v) or ('dim', index) per entry."""
    node = producers.get(name)
    if node is None:
        raise SystemExit(f"cannot follow the shape tensor {name}")
    if node.op_type == "Constant":
        return [("value", int(v)) for v in numpy_helper.to_array(node.attribute[0].t).reshape(-1)]
    if node.op_type == "Cast":
        return shape_entries(node.input[0], graph, producers, ranks)
    if node.op_type == "Shape":
        if node.input[0] not in ranks:
            raise SystemExit(f"unknown rank of {node.input[0]}")
        return [("dim", i) for i in range(ranks[node.input[0]])]
    if node.op_type == "Slice":
        attrs = {a.name: helper.get_attribute_value(a) for a in node.attribute}
        if attrs.get("axes", [0]) != [0]:
            raise SystemExit(f"unexpected Slice {node.name}")
        return shape_entries(node.input[0], graph, producers, ranks)[attrs["starts"][0]:attrs["ends"][0]]
    if node.op_type == "Concat":
        entries = []
        for part in node.input:
            entries += shape_entries(part, graph, producers, ranks)
        return entries
    raise SystemExit(f"cannot follow the shape tensor {name} through {node.op_type}")


def fold_reshape_targets(model):
    """Shape→Cast→Slice→Concat chains become constant targets: a dimension copied from the
    same position is 0 (copy), any other is -1 (inferred). One Reshape at a time, in graph
    order, so the ranks behind each later chain are known."""
    graph = model.graph
    while True:
        values = constants_of(graph)
        pending = [n for n in graph.node if n.op_type == "Reshape" and n.input[1] not in values]
        if not pending:
            return
        node = pending[0]
        inferred = shape_inference.infer_shapes(model)
        ranks = {i.name: len(i.type.tensor_type.shape.dim)
                 for i in list(inferred.graph.value_info) + list(inferred.graph.input)
                 if i.type.tensor_type.HasField("shape")}
        producers = {o: n for n in graph.node for o in n.output}
        target = []
        for position, (kind, v) in enumerate(shape_entries(node.input[1], graph, producers, ranks)):
            target.append(v if kind == "value" else (0 if v == position else -1))
        if target.count(-1) > 1:
            raise SystemExit(f"Reshape {node.name}: more than one inferred dimension {target}")
        const_name = node.output[0] + "_target"
        index = list(graph.node).index(node)
        graph.node.insert(index, constant_node(const_name, np.array(target, dtype=np.int64)))
        node.input[1] = const_name
        drop_dead_nodes(graph)


def replace_means_and_squeezes(model):
    """ReduceMean over the last axis → product with a matrix of 1/width (every column the mean,
    broadcast as before); Squeeze → Reshape to the known shape (OpenCV fixes a Squeeze's output
    to the declared input width); LayerNorm scale (a
    1-D Mul followed by a 1-D Add) → product with diag(scale)."""
    graph = model.graph
    shapes = width_free_shapes(model)
    values = constants_of(graph)
    users = consumers_of(graph)
    nodes = []
    for node in graph.node:
        attrs = {a.name: helper.get_attribute_value(a) for a in node.attribute}
        if node.op_type == "ReduceMean" and attrs.get("axes") == [-1] and attrs.get("keepdims", 1) == 1:
            width = shapes[node.input[0]][-1]
            if width <= 0:
                raise SystemExit(f"ReduceMean {node.name}: unknown width")
            name = node.output[0] + "_mean_matrix"
            nodes.append(constant_node(name, np.full((width, width), 1.0 / width, dtype=np.float32)))
            nodes.append(helper.make_node("MatMul", [node.input[0], name], list(node.output), name=node.name))
        elif node.op_type == "Squeeze":
            target = shapes[node.output[0]]
            name = node.output[0] + "_target"
            nodes.append(constant_node(name, np.array(target, dtype=np.int64)))
            nodes.append(helper.make_node("Reshape", [node.input[0], name], list(node.output), name=node.name))
        elif (node.op_type == "Mul" and node.input[1] in values and values[node.input[1]].ndim == 1
              and values[node.input[1]].size > 1 and len(users.get(node.output[0], [])) == 1
              and users[node.output[0]][0].op_type == "Add"):
            name = node.output[0] + "_diag"
            nodes.append(constant_node(name, np.diag(values[node.input[1]]).astype(np.float32)))
            nodes.append(helper.make_node("MatMul", [node.input[0], name], list(node.output), name=node.name))
        else:
            nodes.append(node)
    del graph.node[:]
    graph.node.extend(nodes)
    drop_dead_nodes(graph)


def matmuls_to_gemm(model):
    """MatMul by a constant matrix (and its 1-D bias Add) → Reshape[-1,K] → Gemm → Reshape[1,-1,N]."""
    graph = model.graph
    values = constants_of(graph)
    users = consumers_of(graph)
    replaced_adds = {}
    nodes = []
    for node in graph.node:
        if id(node) in replaced_adds:
            continue
        if node.op_type == "MatMul" and node.input[1] in values and values[node.input[1]].ndim == 2:
            weight = values[node.input[1]]
            k, n = weight.shape
            out = node.output[0]
            bias = np.zeros(n, dtype=np.float32)
            following = users.get(out, [])
            if (len(following) == 1 and following[0].op_type == "Add"):
                add = following[0]
                other = add.input[1] if add.input[0] == out else add.input[0]
                if other in values and values[other].shape == (n,):
                    bias = values[other].astype(np.float32)
                    out = add.output[0]
                    replaced_adds[id(add)] = True
            base = node.output[0]
            nodes += [
                constant_node(base + "_rows", np.array([-1, k], dtype=np.int64)),
                constant_node(base + "_wt", weight.T.astype(np.float32).copy()),
                constant_node(base + "_bias", bias),
                constant_node(base + "_back", np.array([1, -1, n], dtype=np.int64)),
                helper.make_node("Reshape", [node.input[0], base + "_rows"], [base + "_2d"]),
                helper.make_node("Gemm", [base + "_2d", base + "_wt", base + "_bias"], [base + "_gemm"], transB=1),
                helper.make_node("Reshape", [base + "_gemm", base + "_back"], [out]),
            ]
        else:
            nodes.append(node)
    # An Add that was fused may come before its MatMul in no valid order, so drop by identity.
    kept = [n for n in nodes if id(n) not in replaced_adds]
    del graph.node[:]
    graph.node.extend(kept)
    drop_dead_nodes(graph)


def kept_character(ch):
    """Latin, Cyrillic and Greek letters, digits, punctuation and symbols outside the CJK and
    full-width ranges: what Uzbek and English screen text is made of."""
    code = ord(ch)
    if 0x21 <= code <= 0x7E:
        return True
    if code >= 0x2E80 or 0xFF00 <= code <= 0xFFEF:
        return False
    category = unicodedata.category(ch)
    if category[0] == "L":
        name = unicodedata.name(ch, "")
        return name.startswith(("LATIN", "CYRILLIC", "GREEK"))
    return category[0] in "PSN"


# Apostrophe look-alikes: Uzbek writes o' and g' with ʻ or ʼ, read by the network as one of these.
APOSTROPHES = {"\u2018", "\u2019", "\u00b4", "\u2032", "\u02cb", "\u02bb", "\u02bc"}


def cut_classifier(model, characters):
    """Keeps the blank, the kept characters and the space; answers the stored character list."""
    graph = model.graph
    classes = ["<blank>"] + characters + [" "]
    kept = [0] + [i for i, ch in enumerate(classes) if 0 < i < len(classes) - 1 and kept_character(ch)] + [len(classes) - 1]
    softmax = [n for n in graph.node if n.op_type == "Softmax" and n.output[0] == graph.output[0].name][0]
    producers = {o: n for n in graph.node for o in n.output}
    back_reshape = producers[softmax.input[0]]
    gemm = producers[back_reshape.input[0]]
    if gemm.op_type != "Gemm":
        raise SystemExit("the classifier is not a Gemm after rewriting")
    values = constants_of(graph)
    weight, bias = values[gemm.input[1]], values[gemm.input[2]]
    if weight.shape[0] != len(classes):
        raise SystemExit(f"classifier has {weight.shape[0]} classes, character list {len(classes)}")
    index = np.array(kept)
    replacements = {gemm.input[1]: weight[index].copy(), gemm.input[2]: bias[index].copy(),
                    back_reshape.input[1]: np.array([1, -1, len(kept)], dtype=np.int64)}
    for node in graph.node:
        if node.op_type == "Constant" and node.output[0] in replacements:
            node.attribute[0].t.CopyFrom(numpy_helper.from_array(replacements[node.output[0]], node.output[0]))
    out_dims = graph.output[0].type.tensor_type.shape.dim
    out_dims[-1].Clear()
    out_dims[-1].dim_value = len(kept)
    stored = ["'" if classes[i] in APOSTROPHES else classes[i] for i in kept[1:]]
    return stored


def rewrite_recogniser(model, characters):
    graph = model.graph
    fold_reshape_targets(model)
    replace_means_and_squeezes(model)
    matmuls_to_gemm(model)
    stored = cut_classifier(model, characters)
    clear_shapes(graph)
    set_input_shape(graph, [1, 3, RECOGNISER_HEIGHT, RECOGNISER_WIDTH])
    out_dims = graph.output[0].type.tensor_type.shape.dim
    for d, v in zip(out_dims[:2], ["batch", "steps"]):
        d.Clear()
        d.dim_param = v
    del model.metadata_props[:]
    entry = model.metadata_props.add()
    entry.key = "character"
    entry.value = "\n".join(stored)
    return model, stored


# --- numerical check -------------------------------------------------------------------------

def evaluate(model, feeds):
    """A small reference evaluator for the operators of these two networks (float32, numpy)."""
    env = dict(feeds)
    env.update(constants_of(model.graph))
    opset = model.opset_import[0].version

    def conv(x, w, b, attrs, transpose=False):
        group = attrs.get("group", 1)
        strides = attrs.get("strides", [1, 1])
        dil = attrs.get("dilations", [1, 1])
        pads = attrs.get("pads", [0, 0, 0, 0])
        if transpose:
            # ConvTranspose as a convolution of the dilated input with the flipped kernel.
            n, c, h, wd = x.shape
            sh, sw = strides
            up = np.zeros((n, c, (h - 1) * sh + 1, (wd - 1) * sw + 1), dtype=x.dtype)
            up[:, :, ::sh, ::sw] = x
            kh, kw = w.shape[2:]
            cin_g = c // group
            cout_g = w.shape[1]
            wf = w[:, :, ::-1, ::-1].reshape(group, cin_g, cout_g, kh, kw).transpose(0, 2, 1, 3, 4)
            wf = wf.reshape(group * cout_g, cin_g, kh, kw)
            p = [kh - 1 - pads[0], kw - 1 - pads[1], kh - 1 - pads[2], kw - 1 - pads[3]]
            return conv(up, wf, b, {"group": group, "pads": p})
        x = np.pad(x, ((0, 0), (0, 0), (pads[0], pads[2]), (pads[1], pads[3])))
        n, c, h, wd = x.shape
        m, cg, kh, kw = w.shape
        oh = (h - dil[0] * (kh - 1) - 1) // strides[0] + 1
        ow = (wd - dil[1] * (kw - 1) - 1) // strides[1] + 1
        out = np.zeros((n, m, oh, ow), dtype=np.float32)
        mg = m // group
        for g in range(group):
            xs = x[:, g * cg:(g + 1) * cg]
            ws = w[g * mg:(g + 1) * mg]
            for i in range(kh):
                for j in range(kw):
                    patch = xs[:, :, i * dil[0]: i * dil[0] + strides[0] * (oh - 1) + 1: strides[0],
                               j * dil[1]: j * dil[1] + strides[1] * (ow - 1) + 1: strides[1]]
                    out[:, g * mg:(g + 1) * mg] += np.einsum("nchw,mc->nmhw", patch, ws[:, :, i, j], optimize=True)
        if b is not None:
            out += b.reshape(1, -1, 1, 1)
        return out

    for node in model.graph.node:
        op = node.op_type
        if op == "Constant":
            continue
        ins = [env[i] if i else None for i in node.input]
        a = {x.name: helper.get_attribute_value(x) for x in node.attribute}
        if op == "Conv":
            r = conv(ins[0], ins[1], ins[2] if len(ins) > 2 else None, a)
        elif op == "ConvTranspose":
            r = conv(ins[0], ins[1], ins[2] if len(ins) > 2 else None, a, transpose=True)
        elif op == "BatchNormalization":
            x, s, bb, mean, var = ins
            shp = (1, -1) + (1,) * (x.ndim - 2)
            r = (x - mean.reshape(shp)) / np.sqrt(var.reshape(shp) + a.get("epsilon", 1e-5)) * s.reshape(shp) + bb.reshape(shp)
        elif op in ("Add", "Sub", "Mul", "Div", "Pow"):
            f = {"Add": np.add, "Sub": np.subtract, "Mul": np.multiply, "Div": np.divide, "Pow": np.power}[op]
            r = f(ins[0], ins[1]).astype(np.float32) if ins[0].dtype == np.float32 else f(ins[0], ins[1])
        elif op == "Relu":
            r = np.maximum(ins[0], 0)
        elif op == "Sigmoid":
            r = 1 / (1 + np.exp(-ins[0]))
        elif op == "HardSigmoid":
            r = np.clip(a.get("alpha", 0.2) * ins[0] + a.get("beta", 0.5), 0, 1)
        elif op == "Clip":
            low = ins[1] if len(ins) > 1 and ins[1] is not None else a.get("min", -np.inf)
            high = ins[2] if len(ins) > 2 and ins[2] is not None else a.get("max", np.inf)
            r = np.clip(ins[0], low, high)
        elif op == "Sqrt":
            r = np.sqrt(ins[0])
        elif op == "GlobalAveragePool":
            r = ins[0].mean(axis=(2, 3), keepdims=True)
        elif op == "AveragePool":
            k, s = a["kernel_shape"], a.get("strides", a["kernel_shape"])
            p = a.get("pads", [0, 0, 0, 0])
            if any(p):
                raise SystemExit("padded AveragePool not supported by the check")
            x = ins[0]
            oh = (x.shape[2] - k[0]) // s[0] + 1
            ow = (x.shape[3] - k[1]) // s[1] + 1
            r = np.zeros(x.shape[:2] + (oh, ow), dtype=np.float32)
            for i in range(k[0]):
                for j in range(k[1]):
                    r += x[:, :, i:i + s[0] * (oh - 1) + 1:s[0], j:j + s[1] * (ow - 1) + 1:s[1]]
            r /= k[0] * k[1]
        elif op == "Resize":
            scales = ins[2] if opset >= 11 else ins[1]
            r = ins[0]
            for axis in (2, 3):
                idx = np.floor(np.arange(int(r.shape[axis] * scales[axis])) / scales[axis]).astype(int)
                r = np.take(r, idx, axis=axis)
        elif op == "Concat":
            r = np.concatenate(ins, axis=a["axis"])
        elif op == "Shape":
            r = np.array(ins[0].shape, dtype=np.int64)
        elif op == "Cast":
            r = ins[0].astype({1: np.float32, 6: np.int32, 7: np.int64}[a["to"]])
        elif op == "Slice":
            sl = [slice(None)] * ins[0].ndim
            for ax, st, en in zip(a["axes"], a["starts"], a["ends"]):
                sl[ax] = slice(st, en)
            r = ins[0][tuple(sl)]
        elif op == "Squeeze":
            r = np.squeeze(ins[0], axis=tuple(a["axes"]))
        elif op == "Reshape":
            target = [ins[0].shape[i] if v == 0 else v for i, v in enumerate(ins[1].tolist())]
            r = ins[0].reshape(target)
        elif op == "Transpose":
            r = np.transpose(ins[0], a["perm"])
        elif op == "MatMul":
            r = np.matmul(ins[0], ins[1])
        elif op == "Gemm":
            b = ins[1].T if a.get("transB", 0) else ins[1]
            r = ins[0] @ b + ins[2]
        elif op == "ReduceMean":
            r = ins[0].mean(axis=tuple(a["axes"]), keepdims=bool(a.get("keepdims", 1)))
        elif op == "Softmax":
            e = np.exp(ins[0] - ins[0].max(axis=a["axis"], keepdims=True))
            r = e / e.sum(axis=a["axis"], keepdims=True)
        else:
            raise SystemExit(f"the check does not know {op}")
        env[node.output[0]] = r
    return env[model.graph.output[0].name]


def check(source_dir, out_dir):
    rng = np.random.default_rng(7)
    det_in = rng.uniform(-2, 2, (1, 3, 96, 128)).astype(np.float32)
    a = evaluate(onnx.load(os.path.join(source_dir, DETECTOR_SOURCE)), {"x": det_in})
    b = evaluate(onnx.load(os.path.join(out_dir, DETECTOR_OUT)), {"x": det_in})
    print(f"detector: max abs difference {np.abs(a - b).max():.2e} over {a.size} values")
    rec_in = rng.uniform(-1, 1, (1, 3, RECOGNISER_HEIGHT, 200)).astype(np.float32)
    original = onnx.load(os.path.join(source_dir, RECOGNISER_SOURCE))
    rewritten = onnx.load(os.path.join(out_dir, RECOGNISER_OUT))
    a = evaluate(original, {"x": rec_in})
    b = evaluate(rewritten, {"x": rec_in})
    stored = rewritten.metadata_props[0].value.split("\n")
    characters = load_characters(source_dir)
    classes = ["<blank>"] + characters + [" "]
    kept = [0] + [i for i, ch in enumerate(classes) if 0 < i < len(classes) - 1 and kept_character(ch)] + [len(classes) - 1]
    # The cut classifier renormalises over fewer classes: compare the logits' order via the
    # unnormalised ratios, i.e. the softmax of the kept columns of the original.
    kept_a = a[..., kept]
    kept_a = kept_a / kept_a.sum(axis=-1, keepdims=True)
    print(f"recogniser: max abs difference {np.abs(kept_a - b).max():.2e} over {b.size} values,"
          f" {len(stored)} characters stored")


def load_characters(source_dir):
    with open(os.path.join(source_dir, CHARACTERS_SOURCE), encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def write_atomically(model, path):
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), suffix=".tmp")
    os.close(fd)
    try:
        onnx.save(model, tmp)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--check", action="store_true", help="compare with the original networks")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)

    detector = rewrite_detector(onnx.load(os.path.join(args.source_dir, DETECTOR_SOURCE)))
    onnx.checker.check_model(detector)
    write_atomically(detector, os.path.join(args.out_dir, DETECTOR_OUT))

    recogniser, stored = rewrite_recogniser(onnx.load(os.path.join(args.source_dir, RECOGNISER_SOURCE)),
                                            load_characters(args.source_dir))
    onnx.checker.check_model(recogniser)
    write_atomically(recogniser, os.path.join(args.out_dir, RECOGNISER_OUT))
    print(f"text models written to {args.out_dir} ({len(stored)} characters)")
    if args.check:
        check(args.source_dir, args.out_dir)


if __name__ == "__main__":
    sys.exit(main())
