// Opening compiled-IR capsules in an embedded interpreter: the names and layouts refused, the
// once-only take, the once-per-revision warning (captured from the trace), and the IR's buffers
// shared with the graph that made it.

#include "driver/compiled_ir.h"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/trace.h"
#include "base/utf8.h"
#include "build_info/version_info.h"
#include "ir/graph/graph.h"

namespace npu::driver {
namespace {

namespace py = pybind11;

// Each test runs inside one embedded interpreter shared by the whole suite, with the trace
// redirected into a receiver of its own. googletest builds a new fixture object per test, so the
// events captured start empty each time, while the static interpreter lives from suite setup to
// suite teardown. Tests wrap a capsule in a holder with an `encapsulate()` method, open it through
// `CompiledIr::from_capsule`, then compare the value, the Python exception or the captured
// warnings. Python objects made by a test are locals, so they are gone before the interpreter is.
class CompiledIrTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { interpreter_ = new py::scoped_interpreter(); }
  static void TearDownTestSuite() {
    delete interpreter_;
    interpreter_ = nullptr;
  }

  // The receiver is process-wide state, so the one replaced here is kept and TearDown puts it
  // back.
  void SetUp() override { previous_ = base::set_trace_receiver(receiver_); }
  void TearDown() override { base::set_trace_receiver(previous_); }

  // The revision warnings captured so far.
  std::vector<std::string> warnings() const {
    std::vector<std::string> messages;
    for (const base::TraceEvent& event : receiver_->events) {
      // Both target and level must match, so events from elsewhere in the process, or below a
      // warning, do not disturb the exact comparisons in the tests.
      if (event.target == kCapsuleTraceTarget && event.level == base::TraceLevel::Warn) {
        messages.push_back(event.message);
      }
    }
    return messages;
  }

  std::shared_ptr<base::CapturingTraceReceiver> receiver_ =
      std::make_shared<base::CapturingTraceReceiver>();
  std::shared_ptr<base::TraceReceiver> previous_;
  static inline py::scoped_interpreter* interpreter_ = nullptr;
};

CompiledIr lir_value(std::optional<std::string> tag = "t") {
  return CompiledIr{container::VelmoraIR{container::Lir{}}, std::move(tag)};
}

// An object whose encapsulate() returns `capsule`.
py::object holder_of(py::object capsule) {
  py::object types = py::module_::import("types");
  py::object holder = types.attr("SimpleNamespace")();
  // The lambda holds its own reference to the capsule, and each call returns that same object.
  // Opening one holder twice therefore meets one capsule twice.
  holder.attr("encapsulate") = py::cpp_function([capsule] { return capsule; });
  return holder;
}

// The Python exception of opening `object`: its type name and message.
std::pair<std::string, std::string> open_error(py::handle object) {
  try {
    // A successful open drops the value at once but still uses up the capsule. Only Python errors
    // are caught; another C++ exception ends the test as a failure.
    CompiledIr::from_capsule(object);
  } catch (py::error_already_set& error) {
    return {py::str(error.type().attr("__name__")), py::str(error.value())};
  }
  // An empty type name stands for success, which the two-thread test relies on.
  return {"", "opened"};
}

TEST_F(CompiledIrTest, ACapsuleOfThisBuildOpensOnceWithoutWarning) {
  py::object holder =
      holder_of(CompiledIr::into_capsule(container::VelmoraIR{container::Lir{}}, "t"));
  CompiledIr value = CompiledIr::from_capsule(holder);
  EXPECT_TRUE(std::holds_alternative<container::Lir>(value.ir.value));
  EXPECT_EQ(value.tag, "t");
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(open_error(holder), std::make_pair(std::string("ValueError"),
                                               std::string("This capsule has been already used")));
}

// A record of another layout under our name: its first bytes are no header of ours.
struct ForeignRecord {
  void* slot;
  const char* name;
};

TEST_F(CompiledIrTest, CapsulesNotOursAreRefusedBeforeTheirPointerIsUsed) {
  // PyCapsule_New stores the pointer and the name without copying them, so the records and
  // `our_name` are static to outlive the capsules. The null destructors fit: no capsule here owns
  // what it points to.
  static ForeignRecord foreign{nullptr, nullptr};
  static const std::string our_name = std::string(kCapsuleNamePrefix) + build_info::kGitShortHash;
  static int anything = 0;
  struct Case {
    const char* what;
    py::object capsule;
    std::pair<std::string, std::string> error;
  };
  const std::pair<std::string, std::string> unexpected{"TypeError", "Unexpected capsule name"};
  const Case cases[] = {
      {"short name",
       py::reinterpret_steal<py::object>(PyCapsule_New(&anything, "velmora", nullptr)), unexpected},
      {"long other name",
       py::reinterpret_steal<py::object>(
           PyCapsule_New(&anything, "velmora_compiler.Something 0123456789", nullptr)),
       unexpected},
      {"other layout",
       py::reinterpret_steal<py::object>(PyCapsule_New(&foreign, our_name.c_str(), nullptr)),
       unexpected},
      {"no name",
       py::reinterpret_steal<py::object>(PyCapsule_New(&anything, nullptr, nullptr)),
       {"TypeError", "Capsule name is null"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_error(holder_of(c.capsule)), c.error) << c.what;
  }
  EXPECT_TRUE(warnings().empty());
}

TEST_F(CompiledIrTest, WhatEncapsulateGivesOrRaisesDecides) {
  const auto [type, message] = open_error(holder_of(py::int_(3)));
  EXPECT_EQ(type, "TypeError");
  EXPECT_NE(message.find("PyCapsule"), std::string::npos) << message;

  EXPECT_EQ(open_error(py::int_(3)).first, "AttributeError");

  py::object raising = py::module_::import("types").attr("SimpleNamespace")();
  // The error raised inside `encapsulate()` must reach the caller with its own type, not be turned
  // into a TypeError about the capsule.
  raising.attr("encapsulate") = py::eval("lambda: 1 // 0");
  EXPECT_EQ(open_error(raising).first, "ZeroDivisionError");
}

TEST_F(CompiledIrTest, ForeignRevisionsWarnOncePerRevision) {
  py::object first = holder_of(CompiledIr::into_capsule_of_revision(lir_value(), "aaaaaaaa1"));
  py::object second = holder_of(CompiledIr::into_capsule_of_revision(lir_value(), "aaaaaaaa1"));
  // 0xFF is never valid in UTF-8, so this revision cannot go into the message as it stands.
  py::object third = holder_of(CompiledIr::into_capsule_of_revision(lir_value(), "bad\xff"));
  CompiledIr::from_capsule(first);
  CompiledIr::from_capsule(second);
  CompiledIr::from_capsule(third);
  const std::string expected = std::string(
                                   "CompiledIr capsule was made with a different compiler "
                                   "version: expected ") +
                               build_info::kGitShortHash + ", got ";
  // Three opens give two warnings: the second "aaaaaaaa1" is silent, and the bad byte appears as
  // U+FFFD, encoded EF BF BD. No other test here opens these revisions, so the result does not
  // hang on test order.
  EXPECT_EQ(warnings(),
            (std::vector<std::string>{expected + "aaaaaaaa1", expected + "bad\xEF\xBF\xBD"}));
}

TEST_F(CompiledIrTest, TheBarePrefixOpensWithOneWarningOfAnEmptyRevision) {
  py::object capsule = CompiledIr::into_capsule_of_revision(lir_value(), "");
  EXPECT_EQ(std::string(PyCapsule_GetName(capsule.ptr())), kCapsuleNamePrefix);
  CompiledIr::from_capsule(holder_of(capsule));
  const std::vector<std::string> seen = warnings();
  ASSERT_EQ(seen.size(), 1u);
  // With an empty revision, nothing follows "got " in the message.
  EXPECT_TRUE(std::string_view(seen[0]).ends_with(", got ")) << seen[0];
}

TEST_F(CompiledIrTest, ANulInTheRevisionMakesNoCapsule) {
  try {
    // The length 5 is explicit because a view made from the bare literal would stop at the NUL and
    // hold just "ab".
    CompiledIr::into_capsule_of_revision(lir_value(), std::string_view("ab\0cd", 5));
    FAIL() << "made a capsule";
  } catch (py::error_already_set& error) {
    EXPECT_TRUE(error.matches(PyExc_ValueError));
    EXPECT_EQ(py::str(error.value()).cast<std::string>(), "Capsule name contains a nul character");
  }
}

TEST_F(CompiledIrTest, ACapsuleNeverOpenedFreesItsValue) {
  // The sanitizer build reports the value if the capsule's death leaked it.
  py::object capsule = CompiledIr::into_capsule(container::VelmoraIR{container::Lir{}}, "t");
  // A count of 1 proves that the assignment below drops the last reference and so destroys the
  // capsule there.
  EXPECT_EQ(Py_REFCNT(capsule.ptr()), 1);
  capsule = py::none();
}

TEST_F(CompiledIrTest, TwoThreadsOpeningOneCapsuleTakeTheValueOnce) {
  py::object holder =
      holder_of(CompiledIr::into_capsule(container::VelmoraIR{container::Lir{}}, "t"));
  // Sized before the threads start, so each writes its own element and the vector never
  // reallocates under them.
  std::vector<std::string> outcomes(2);
  {
    // The main thread must give up the GIL before joining: the workers need it to open the
    // capsule, and holding it through the join would deadlock. The joins end before this scope
    // takes it back.
    py::gil_scoped_release released;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 2; ++i) {
      threads.emplace_back([&, i] {
        py::gil_scoped_acquire held;
        outcomes[i] = open_error(holder).first;
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  // Either thread may win, so the outcomes are sorted; the winner's empty string comes before
  // "ValueError".
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes, (std::vector<std::string>{"", "ValueError"}));
}

TEST_F(CompiledIrTest, TheCapsuledCopySharesTheTensorBuffers) {
  ir::Graph graph;
  ir_common::TensorLike tensor =
      ir_common::TensorLike::from_sizes({3}, ir_common::ElementType(ir_common::ElementKind::Bool));
  tensor.buffer = ir_common::Buffer::from_vec(std::vector<std::uint8_t>{1, 2, 3});
  const ir_common::TensorIndex index = graph.add_tensor(std::move(tensor));
  // This copies the graph, and `into_capsule` is given `original` as an lvalue, so `original` is
  // still there to compare with. The tensor's index is used in both graphs.
  const container::VelmoraIR original{graph};

  CompiledIr value = CompiledIr::from_capsule(holder_of(CompiledIr::into_capsule(original, "t")));
  const auto& opened = std::get<ir::Graph>(value.ir.value);
  EXPECT_TRUE(opened.get(index).buffer.shares_storage_with(
      std::get<ir::Graph>(original.value).get(index).buffer));
}

}  // namespace
}  // namespace npu::driver
