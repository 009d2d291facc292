#pragma once
// Typed access to a tensor's values: views of its data in the tensor's own layout (sizes,
// strides and offset of its shape, so strided and aligned shapes are read in place), owned
// arrays holding a copy of its values, writing an array into a tensor, and repeating a tensor's
// data along an axis.
//
// T is one of the sixteen value types of tensor_value_types.h; each accepts the element types
// whose stored form it matches, and asking with another is the error
// "Invalid type reference of `{T}` to tensor of type `{element type:?}`". Only to_array and
// set_array reach packed 4-bit data (RawInt4, Int4), through i4, one value an element.
//
// The templates are instantiated once, in tensor_data.cc, for the sixteen value types.

#include <cstdint>

#include "base/result.h"
#include "ir_common/tensor/nd_array.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir_common {

// A read-only view of the tensor's data, or the type error, or the buffer's range error
// "shape range({}) exceeds the buffer({}):\n{}".
template <class T>
base::Result<NdView<T>> view(const TensorLike& tensor);
// As view, for writing; the tensor's storage is first made its own (copy on write), so other
// tensors sharing it keep their values.
template <class T>
base::Result<NdViewMut<T>> view_mut(TensorLike& tensor);
// A new array of the tensor's values in logical order. RawInt4 and Int4 data is unpacked (low
// nibble first, sign-extended) when T is i4; any other T is the type error for them.
template <class T>
base::Result<NdArray<T>> to_array(const TensorLike& tensor);

// Replaces the tensor's data by the array: the shape's sizes become the array's dimensions and a
// new buffer of exactly volume x width bytes, written through the tensor's layout, replaces the
// old one (bytes the layout does not reach are zero). An array of fewer dimensions, or with
// dimensions of size 1, is broadcast.
//
// Everything is checked before the tensor is touched, and a failure leaves it unchanged: the
// dimension count ("invalid new sizes: ..."), a non-i4 array for packed 4-bit data
// ("TypeId::of::<A>() ({}) != TypeId::of::<i4>() ({})"), the value type against the element type,
// the per-tensor quantisation, and the layout; an array that cannot be broadcast stops the call,
// also before anything changes. An i4 array into RawInt4 or Int4 is packed two values a byte, and
// the tensor keeps its own element type and quantisation.
template <class T>
base::Status set_array(TensorLike& tensor, const NdView<T>& array);

// Repeats the whole data `count` times along `axis` (the axis size is multiplied, blocks are not
// interleaved), in a new buffer. Count 0, an axis beyond the last dimension or a result too
// large is an error carrying the array shape error, the tensor unchanged.
base::Status repeat_along_axis(TensorLike& tensor, std::uint8_t axis, std::size_t count);

}  // namespace npu::ir_common
