// The graphic operations extension as a script reaches it through a graphic's IDispatch: the
// graphic's handles, read, moved and chained to another graphic's.
#include "geom/auto/tests/host.h"

#include "geom/autokit/autoops.h"

#include <gtest/gtest.h>

namespace {

class Handles : public Adds {
  protected:
    void SetUp() override {
        Adds::SetUp();
        ASSERT_EQ(add(1, reals({1, 2, 3, 4, 6, 3}), &line_), S_OK);
    }
    void TearDown() override {
        line_.reset();
        Adds::TearDown();
    }
    // GetHandle with the script's variables; z is the argument given for it.
    HRESULT handle(LONG index, VARIANT z) {
        return call(line_.get(), u"GetHandle",
                    {long_value(index), by_ref(VT_R8, &x_), by_ref(VT_R8, &y_), z, by_ref(VT_I4, &flags_),
                     by_ref(VT_I4, &type_)});
    }

    com_ptr<IDispatch> line_;
    double x_ = -1, y_ = -1, z_ = -7;
    LONG flags_ = -1, type_ = -1;
};

} // namespace

TEST_F(Handles, ALinesHandlesAreReadWithOrWithoutZ) {
    EXPECT_EQ(long_of(line_.get(), u"HandleCount"), 3);
    ASSERT_EQ(handle(0, missing()), S_OK);
    EXPECT_EQ(x_, 1.0);
    EXPECT_EQ(y_, 2.0);
    EXPECT_EQ(z_, -7.0); // no z was asked for
    EXPECT_EQ(flags_, LONG(ZHANDLE_START));
    ASSERT_EQ(handle(1, nothing()), S_OK);
    EXPECT_EQ(x_, 4.0);
    EXPECT_EQ(z_, -7.0);
    EXPECT_EQ(flags_, LONG(ZHANDLE_END));
    ASSERT_EQ(handle(2, by_ref(VT_R8, &z_)), S_OK);
    expect_point({x_, y_, z_}, 2.5, 4, 3);
    EXPECT_EQ(flags_, LONG(ZHANDLE_MIDPOINT));
    // Past the line's own handles with nothing chained.
    EXPECT_EQ(handle(3, missing()), E_INVALIDARG);
}

TEST_F(Handles, MovingTheFirstHandleMovesTheStartPoint) {
    ASSERT_EQ(call(line_.get(), u"MoveHandle", joined({{long_value(0)}, reals({0, 0, 0})})), S_OK);
    Point3d start{-1, -1, -1}, end{-1, -1, -1};
    ASSERT_EQ(call_triple(line_.get(), u"GetStartPoint", &start), S_OK);
    ASSERT_EQ(call_triple(line_.get(), u"GetEndPoint", &end), S_OK);
    expect_point(start, 0, 0, 0);
    expect_point(end, 4, 6, 3);
}

TEST_F(Handles, AnotherGraphicAnswersTheHandlesPastTheLinesOwn) {
    com_ptr<IDispatch> plane = sample_graphic(GTypeKind::GPlane); // the unit square
    ASSERT_EQ(call(line_.get(), u"SetNextProvider", {object_value(plane.get())}), S_OK);
    ASSERT_EQ(handle(3, missing()), S_OK); // the plane's corner 3
    EXPECT_EQ(x_, 1.0);
    EXPECT_EQ(y_, 1.0);
    EXPECT_EQ(flags_, LONG(ZHANDLE_OTHER));

    // Neither null nor an object without handles changes the chain.
    EXPECT_EQ(call(line_.get(), u"SetNextProvider", {nothing()}), E_INVALIDARG);
    com_ptr<IDispatch> lines = collection(1);
    EXPECT_EQ(call(line_.get(), u"SetNextProvider", {object_value(lines.get())}), E_NOINTERFACE);
    EXPECT_EQ(call(line_.get(), u"SetNextProviderOrNone", {object_value(lines.get())}), E_NOINTERFACE);
    EXPECT_EQ(handle(3, missing()), S_OK);

    ASSERT_EQ(call(line_.get(), u"SetNextProviderOrNone", {nothing()}), S_OK);
    EXPECT_EQ(handle(3, missing()), E_INVALIDARG);
}

// The graphic answers the extension's own interface: the extension attached to it.
TEST_F(Handles, TheGraphicAnswersTheExtensionsInterface) {
    com_ptr<IZGraphicOpsAuto> ops = query<IZGraphicOpsAuto>(line_.get(), IID_IZGraphicOpsAuto);
    ASSERT_TRUE(ops);
    EXPECT_EQ(identity(ops.get()), identity(line_.get()));
    LONG count = 0;
    ASSERT_EQ(ops->HandleCount(&count), S_OK);
    EXPECT_EQ(count, 3);
}
