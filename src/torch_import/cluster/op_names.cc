// The fixed operator-name lists and their membership sets.

#include "torch_import/cluster/op_names.h"

#include <array>
#include <unordered_set>

namespace npu::torch_import {

namespace {

// Entries carry their overload suffix: "aten::add.Tensor" is accepted while a bare "aten::add" is
// not, and the in-place "aten::add_.Tensor" and "aten::copy_" need entries of their own beside the
// plain forms. The views point at string literals, so the array and whatever refers to its text
// stay valid for the whole program. std::to_array deduces the length, so a new name needs no size
// edited here.
constexpr auto kAtenOpNames = std::to_array<std::string_view>({
    "aten::native_dropout", "aten::abs", "aten::acos", "aten::avg_pool1d",
    "aten::adaptive_avg_pool1d", "aten::add.Tensor", "aten::add_.Tensor", "aten::add.Scalar",
    "aten::any.dim", "aten::arange", "aten::arange.start", "aten::arange.start_step",
    "aten::argmax", "aten::argmin", "aten::acosh", "aten::asinh", "aten::atanh", "aten::as_strided",
    "aten::asin", "aten::atan", "aten::baddbmm", "aten::bitwise_not", "aten::logical_not",
    "aten::logical_xor", "aten::logical_and", "aten::logical_or", "aten::bmm", "aten::cat",
    "aten::ceil", "aten::clamp", "aten::clamp.Tensor", "aten::constant_pad_nd", "aten::convolution",
    "aten::copy", "aten::copy_", "aten::cos", "aten::cosh", "aten::cumsum", "aten::div.Tensor",
    "aten::div.Scalar", "aten::embedding", "aten::embedding_dense_backward", "aten::_embedding_bag",
    "aten::empty.memory_format", "aten::empty_strided", "aten::erf", "aten::exp", "aten::expand",
    "aten::fill.Scalar", "aten::floor", "aten::full", "aten::full_like", "aten::grid_sampler_2d",
    "aten::native_group_norm", "aten::index.Tensor", "aten::index_put", "aten::isnan",
    "aten::native_layer_norm", "aten::log", "aten::log2", "aten::_log_softmax", "aten::max.dim",
    "aten::amax", "aten::mean", "aten::mean.dim", "aten::min.dim", "aten::amin", "aten::mm",
    "aten::mul.Tensor", "aten::mul.Scalar", "aten::_native_batch_norm_legit",
    "aten::_native_batch_norm_legit_no_training", "aten::_native_batch_norm_legit.no_stats",
    "aten::_cdist_forward", "aten::permute", "aten::pixel_shuffle", "aten::scalar_tensor",
    "aten::rand", "aten::randn", "aten::randperm", "aten::reciprocal", "aten::neg", "aten::repeat",
    "aten::round", "aten::relu", "aten::gelu", "aten::rsqrt", "aten::select.int", "aten::sigmoid",
    "aten::sin", "aten::sinh", "aten::slice.Tensor", "aten::slice_scatter", "aten::select_scatter",
    "aten::_softmax", "aten::split_with_sizes", "aten::squeeze.dim", "aten::squeeze.dims",
    "aten::sum.dim_IntList", "aten::sqrt", "aten::prod", "aten::prod.dim_int", "aten::tan",
    "aten::tanh", "aten::flip", "aten::roll", "aten::unsqueeze", "aten::var.dim",
    "aten::var.correction", "aten::var_mean.correction", "aten::where.self", "aten::clone",
    "aten::sub.Tensor", "aten::sub.Scalar", "aten::addmm", "aten::_to_copy",
    "aten::lift_fresh_copy", "aten::view", "aten::scatter.src", "aten::scatter.value",
    "aten::scatter_add", "aten::scatter_reduce.two", "aten::bitwise_and.Scalar",
    "aten::bitwise_and.Tensor", "aten::bitwise_or.Scalar", "aten::bitwise_or.Tensor",
    "aten::bitwise_xor.Scalar", "aten::bitwise_xor.Tensor", "aten::ne.Scalar", "aten::ne.Tensor",
    "aten::eq.Scalar", "aten::eq.Tensor", "aten::ge.Scalar", "aten::ge.Tensor", "aten::le.Scalar",
    "aten::le.Tensor", "aten::gt.Scalar", "aten::gt.Tensor", "aten::lt.Scalar", "aten::lt.Tensor",
    "aten::index_select", "aten::nonzero", "aten::gather", "aten::sign", "aten::fmod.Scalar",
    "aten::fmod.Tensor", "aten::remainder.Scalar", "aten::remainder.Tensor", "aten::min",
    "aten::max", "aten::maximum", "aten::minimum", "aten::sort", "aten::topk", "aten::any",
    "aten::pow.Tensor_Tensor", "aten::pow.Tensor_Scalar", "aten::alias", "aten::hardtanh",
    "aten::leaky_relu", "aten::_adaptive_avg_pool2d", "aten::_adaptive_avg_pool2d_backward",
    "aten::_adaptive_avg_pool3d", "aten::avg_pool2d", "aten::avg_pool2d_backward",
    "aten::avg_pool3d", "aten::max_pool2d_with_indices", "aten::max_pool2d_with_indices_backward",
    "aten::max_pool3d_with_indices", "aten::reflection_pad1d", "aten::reflection_pad2d",
    "aten::reflection_pad3d", "aten::replication_pad2d", "aten::replication_pad3d",
    "aten::upsample_bilinear2d.vec", "aten::upsample_nearest2d.vec", "aten::col2im", "aten::isinf",
    "aten::expand_copy", "aten::permute_copy", "aten::select_copy.int", "aten::detach_copy",
    "aten::slice_copy.Tensor", "aten::split_copy.Tensor", "aten::split_with_sizes_copy",
    "aten::squeeze_copy.dim", "aten::t_copy", "aten::transpose_copy.int", "aten::unsqueeze_copy",
    "aten::unbind_copy.int", "aten::view_copy",
});
// Turns an accidental edit into a build failure: a comma lost between two names makes the compiler
// join both literals into one, which leaves 190 entries and two names that no longer match. Adding
// or removing an operator means changing this number as well. A repeated name is counted twice
// here, though the set keeps it once.
static_assert(kAtenOpNames.size() == 191);

// The velmora prefix keeps these names apart from the aten entries, and none of them recurs in the
// rewriter list below, so a name passes at most one of the three membership tests.
constexpr auto kModelCompressionOpNames = std::to_array<std::string_view>({
    "velmora::type_emulation_in", "velmora::type_emulation_out",
    "velmora::away_from_zero_fp2fxp", "velmora::fp32_to_fp8_cast"});

// A versioned name is an entry of its own: "velmora::sparse_select" does not cover
// "velmora::sparse_select_v1_5", since no prefix is compared.
constexpr auto kModelRewriterOpNames = std::to_array<std::string_view>({
    "velmora::sparse_select", "velmora::gather_i32", "velmora::sparse_select_v1_5"});

using NameLookup = std::unordered_set<std::string_view>;

// Function-local statics: the first caller on any thread builds the set exactly once.
const NameLookup& aten_set() {
  // The set stores views of the array's literals and copies no text. Views hash and compare by
  // their characters, not by address, so a name assembled at run time still finds its entry.
  static const NameLookup set(kAtenOpNames.begin(), kAtenOpNames.end());
  return set;
}
const NameLookup& model_compression_set() {
  static const NameLookup set(kModelCompressionOpNames.begin(), kModelCompressionOpNames.end());
  return set;
}
const NameLookup& model_rewriter_set() {
  static const NameLookup set(kModelRewriterOpNames.begin(), kModelRewriterOpNames.end());
  return set;
}

}  // namespace

// The span refers to the constexpr array itself, so a caller may keep it for as long as the
// program runs. It shows the names in their written order, which the hash set does not preserve.
std::span<const std::string_view> aten_op_names() { return kAtenOpNames; }
std::span<const std::string_view> model_compression_op_names() { return kModelCompressionOpNames; }
std::span<const std::string_view> model_rewriter_op_names() { return kModelRewriterOpNames; }

// The lookup works on the view directly, without building a std::string, and `name` has to stay
// valid only for the call. An unknown name gives false, not an error.
bool is_aten_op(std::string_view name) { return aten_set().contains(name); }
bool is_model_compression_op(std::string_view name) {
  return model_compression_set().contains(name);
}
bool is_model_rewriter_op(std::string_view name) { return model_rewriter_set().contains(name); }

}  // namespace npu::torch_import
