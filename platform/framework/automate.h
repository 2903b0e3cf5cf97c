// Our stand-in for the framework's automation dispatch library automate: type libraries and
// the dispatchers made over them.
//
//   zauto_type, zauto_member, zauto_set_types   a module's type library, handed over in code
//   zauto_method, zauto_get, zauto_put          member table entries over an interface's slots
//   ZAutoRegisterTypeLib, ZAutoReleaseTypeLib   registration at load and its release at unload
//   ZAutoMakeDispatcher     a dispatcher aggregated into an object
//
// A type library here is its dispatch types: each a name and a table of members (name,
// DISPID, kind, and the call that the dispatcher makes on the object's own interface). A
// dispatcher describes its type (GetTypeInfo: the names of the type and its members), maps
// member names to DISPIDs and calls the members as a script would (Invoke), with VARIANT
// arguments and results.
//
// Invoke: a member is found by DISPID and kind (a property put for DISPATCH_PROPERTYPUT, else
// a method or property get); DISP_E_MEMBERNOTFOUND when there is none. Arguments come last one
// first; the only named argument accepted is DISPID_PROPERTYPUT of a put (DISP_E_NONAMEDARGS).
// Each argument is converted to the parameter's type: LONG, SHORT, float, double and BSTR
// through VariantChangeType; IDispatch and IUnknown pointers from VT_DISPATCH, VT_UNKNOWN or
// VT_EMPTY (null); a SAFEARRAY from an array VARIANT (the array itself) or VT_EMPTY (null); a
// VARIANT as it is. A conversion that fails answers DISP_E_TYPEMISMATCH with *bad_argument the
// argument's position in rgvarg. Missing trailing VARIANT parameters are passed as VT_ERROR
// with DISP_E_PARAMNOTFOUND (an absent optional argument); any other count that does not fit
// is DISP_E_BADPARAMCOUNT. A last parameter that points at one of those types (non-const) is
// the result: it starts zero, and on success it moves into *result (or is released when result
// is null). Invoke answers the member's own HRESULT.
#pragma once

#include "platform/framework/interfaces.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr DISPID DISPID_NEWENUM = -4;

// Calls a member on own (the object's own interface) with the script's arguments.
using zauto_call = HRESULT (*)(void *own, DISPPARAMS *params, VARIANT *result, UINT *bad_argument);

struct zauto_member {
    const OLECHAR *name;
    DISPID id;
    WORD kind; // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
    zauto_call call;
};

struct zauto_type {
    IID dispatch_iid;
    const OLECHAR *name;
    const zauto_member *members = nullptr;
    std::size_t member_count = 0;
};

// The type library libid (a Windows module carries it as a resource): the tables are not
// copied and must live as long as the library is used. A later call replaces them.
void zauto_set_types(REFGUID libid, const zauto_type *types, std::size_t count);
// Registers the library for module; TYPE_E_LIBNOTREGISTERED when no table was handed over for
// libid or the version is not 1.0. The last two arguments are not used.
HRESULT ZAutoRegisterTypeLib(REFGUID libid, WORD major, WORD minor, HINSTANCE module, int, int);
// Forgets the libraries registered for module.
HRESULT ZAutoReleaseTypeLib(HINSTANCE module);
// A new dispatcher for the type dispatch_iid of a registered library, aggregated into
// controlling, in *dispatcher: its inner IUnknown, which answers IUnknown, and IDispatch for
// IID_IDispatch and for dispatch_iid; references on its IDispatch count on controlling. own is
// the address of the object's own interface (an interface derived from IUnknown), on which the
// members are called; it may be null for a type without members. A request for any other
// interface is handed to ZHelperQueryStyleInterface for own (helper.h), else E_NOINTERFACE.
// The flag (callers pass 0) is not used. TYPE_E_ELEMENTNOTFOUND for a type of no registered
// library, E_POINTER for a null controlling object or dispatcher field.
HRESULT ZAutoMakeDispatcher(IUnknown *controlling, REFIID dispatch_iid, void *own, int flag,
                            IUnknown **dispatcher);

// ---- Member table entries ----

namespace zauto_detail {

// An argument on its way into a parameter of type T: load takes the script's VARIANT (null when
// the script left it out), value hands it to the call.
template <class T>
struct in_arg;

template <class T, VARTYPE VT, T VARIANT::*Field>
struct scalar_in {
    VARIANT converted{};
    HRESULT load(const VARIANT *arg) {
        if (!arg)
            return DISP_E_PARAMNOTOPTIONAL;
        HRESULT hr = VariantChangeType(&converted, arg, 0, VT);
        return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
    }
    T value() const { return converted.*Field; }
    ~scalar_in() { VariantClear(&converted); }
};

template <> struct in_arg<LONG> : scalar_in<LONG, VT_I4, &VARIANT::lVal> {};
template <> struct in_arg<SHORT> : scalar_in<SHORT, VT_I2, &VARIANT::iVal> {};
template <> struct in_arg<float> : scalar_in<float, VT_R4, &VARIANT::fltVal> {};
template <> struct in_arg<double> : scalar_in<double, VT_R8, &VARIANT::dblVal> {};
template <> struct in_arg<BSTR> : scalar_in<BSTR, VT_BSTR, &VARIANT::bstrVal> {};

template <>
struct in_arg<VARIANT> {
    VARIANT held{};
    HRESULT load(const VARIANT *arg) {
        if (arg) {
            held = *arg; // the script's: not ours to clear
        } else {
            held.vt = VT_ERROR;
            held.scode = DISP_E_PARAMNOTFOUND;
        }
        return S_OK;
    }
    VARIANT value() const { return held; }
};

// An interface pointer, borrowed from the script's VARIANT: an IDispatch from VT_DISPATCH, an
// IUnknown from VT_UNKNOWN or VT_DISPATCH; null from VT_EMPTY.
template <class I>
struct interface_in {
    I *held = nullptr;
    HRESULT load(const VARIANT *arg) {
        if (!arg)
            return DISP_E_PARAMNOTOPTIONAL;
        if (arg->vt == VT_DISPATCH)
            held = arg->pdispVal;
        else if (arg->vt == VT_UNKNOWN && std::is_same_v<I, IUnknown>)
            held = static_cast<I *>(arg->punkVal);
        else if (arg->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    I *value() const { return held; }
};

template <> struct in_arg<IDispatch *> : interface_in<IDispatch> {};
template <> struct in_arg<IUnknown *> : interface_in<IUnknown> {};

template <>
struct in_arg<SAFEARRAY *> {
    SAFEARRAY *held = nullptr;
    HRESULT load(const VARIANT *arg) {
        if (!arg)
            return DISP_E_PARAMNOTOPTIONAL;
        if (arg->vt & VT_ARRAY)
            held = arg->parray;
        else if (arg->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    SAFEARRAY *value() const { return held; }
};

// A result of type T: value receives it, put moves it into the script's VARIANT, and the
// destructor releases what was not moved.
template <class T>
struct out_arg;

template <class T, VARTYPE VT, T VARIANT::*Field>
struct scalar_out {
    T value{};
    void put(VARIANT *result) {
        result->vt = VT;
        result->*Field = value;
    }
};

template <> struct out_arg<LONG> : scalar_out<LONG, VT_I4, &VARIANT::lVal> {};
template <> struct out_arg<SHORT> : scalar_out<SHORT, VT_I2, &VARIANT::iVal> {};
template <> struct out_arg<float> : scalar_out<float, VT_R4, &VARIANT::fltVal> {};
template <> struct out_arg<double> : scalar_out<double, VT_R8, &VARIANT::dblVal> {};

template <>
struct out_arg<BSTR> {
    BSTR value = nullptr;
    void put(VARIANT *result) {
        result->vt = VT_BSTR;
        result->bstrVal = std::exchange(value, nullptr);
    }
    ~out_arg() { SysFreeString(value); }
};

template <class I, VARTYPE VT>
struct interface_out {
    I *value = nullptr;
    void put(VARIANT *result) {
        result->vt = VT;
        result->punkVal = std::exchange(value, nullptr);
    }
    ~interface_out() {
        if (value)
            value->Release();
    }
};

template <> struct out_arg<IDispatch *> : interface_out<IDispatch, VT_DISPATCH> {};
template <> struct out_arg<IUnknown *> : interface_out<IUnknown, VT_UNKNOWN> {};

template <>
struct out_arg<VARIANT> {
    VARIANT value{};
    void put(VARIANT *result) {
        *result = value;
        value.vt = VT_EMPTY;
    }
    ~out_arg() { VariantClear(&value); }
};

template <class T, class = void>
constexpr bool has_out_arg = false;
template <class T>
constexpr bool has_out_arg<T, std::void_t<decltype(out_arg<T>{})>> = true;

// Whether a parameter type is the result (a pointer to a result type).
template <class P>
constexpr bool is_out_param = false;
template <class T>
constexpr bool is_out_param<T *> = !std::is_const_v<T> && has_out_arg<T>;

template <class F>
struct method;
template <class C, class... A>
struct method<HRESULT (C::*)(A...)> {
    using args = std::tuple<A...>;
    static constexpr std::size_t count = sizeof...(A);
};

template <class Args, std::size_t N>
constexpr bool last_is_out() {
    if constexpr (N == 0)
        return false;
    else
        return is_out_param<std::tuple_element_t<N - 1, Args>>;
}

// The count of parameters a script may leave out at the end (VARIANTs, the optional ones).
template <class Args, std::size_t N>
constexpr std::size_t optional_tail() {
    if constexpr (N == 0)
        return 0;
    else if constexpr (std::is_same_v<std::tuple_element_t<N - 1, Args>, VARIANT>)
        return 1 + optional_tail<Args, N - 1>();
    else
        return 0;
}

template <class I, auto M, bool Out, std::size_t... K>
HRESULT call(void *own, DISPPARAMS *params, VARIANT *result, UINT *bad_argument,
             std::index_sequence<K...>) {
    using args = typename method<decltype(M)>::args;
    constexpr UINT ins = sizeof...(K);
    constexpr UINT optional = static_cast<UINT>(optional_tail<args, ins>());
    UINT given = params ? params->cArgs : 0;
    if (given > ins || given + optional < ins)
        return DISP_E_BADPARAMCOUNT;
    std::tuple<in_arg<std::remove_cv_t<std::tuple_element_t<K, args>>>...> in;
    HRESULT hr = S_OK;
    auto load = [&](auto &arg, UINT k) {
        const VARIANT *given_arg = k < given ? &params->rgvarg[given - 1 - k] : nullptr;
        hr = arg.load(given_arg);
        if (FAILED(hr) && bad_argument && given_arg)
            *bad_argument = given - 1 - k;
        return SUCCEEDED(hr);
    };
    (void)load; // a member without parameters loads nothing
    if (!(load(std::get<K>(in), K) && ...))
        return hr;
    I *object = static_cast<I *>(own);
    if constexpr (Out) {
        out_arg<std::remove_pointer_t<std::tuple_element_t<ins, args>>> out;
        hr = (object->*M)(std::get<K>(in).value()..., &out.value);
        if (SUCCEEDED(hr) && result)
            out.put(result);
        return hr;
    } else {
        return (object->*M)(std::get<K>(in).value()...);
    }
}

template <class I, auto M>
HRESULT invoke(void *own, DISPPARAMS *params, VARIANT *result, UINT *bad_argument) {
    using m = method<decltype(M)>;
    constexpr bool out = last_is_out<typename m::args, m::count>();
    constexpr std::size_t ins = out ? m::count - 1 : m::count;
    if (result)
        VariantInit(result);
    return call<I, M, out>(own, params, result, bad_argument, std::make_index_sequence<ins>{});
}

} // namespace zauto_detail

// Table entries for member function M of interface I (the object's own interface): a method,
// a property get (its result is the last parameter) and a property put (one parameter).
template <class I, auto M>
constexpr zauto_member zauto_method(const OLECHAR *name, DISPID id) {
    return {name, id, DISPATCH_METHOD, &zauto_detail::invoke<I, M>};
}
template <class I, auto M>
constexpr zauto_member zauto_get(const OLECHAR *name, DISPID id) {
    return {name, id, DISPATCH_PROPERTYGET, &zauto_detail::invoke<I, M>};
}
template <class I, auto M>
constexpr zauto_member zauto_put(const OLECHAR *name, DISPID id) {
    return {name, id, DISPATCH_PROPERTYPUT, &zauto_detail::invoke<I, M>};
}
