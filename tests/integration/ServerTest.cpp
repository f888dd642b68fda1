// The server's entry points and the filter as a COM object, through the built DLL.
#include <gtest/gtest.h>
#include <dshow.h>
#include <medparam.h>
#include <ocidl.h>
#include "HostInterfaces.h"
#include "IQvPlugInProp.h"
#include "kvGuids.h"
#include "tests/support/CountingOuter.h"
#include "tests/support/Server.h"

namespace {

class ServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A server that did not load stops the test here and names its path, before a null function
    // pointer could be called.
    ASSERT_TRUE(TheServer().getClassObject) << "cannot load " << ServerPath();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  }
  void TearDown() override { CoUninitialize(); }
};

// Reads a reference count without changing it: Release returns the count after its own decrement.
// An object at 1 goes to 2 and back, and the function returns 1.
ULONG CountOf(IUnknown* unknown) {
  unknown->AddRef();
  return unknown->Release();
}

// The second row, where both ids are wrong, fixes the order of the checks: the interface error
// wins. The third row has only the class wrong and gets the class error.
TEST_F(ServerTest, GetClassObjectChecksTheInterfaceBeforeTheClass) {
  const CLSID unknownClass = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  struct Case {
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
  } cases[] = {
      {&CLSID_kvWahwah, &IID_IPersist, E_NOINTERFACE},
      {&unknownClass, &IID_IPersist, E_NOINTERFACE},
      {&unknownClass, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {&CLSID_kvWahwah, &IID_IUnknown, S_OK},
      {&CLSID_kvWahwah, &IID_IClassFactory, S_OK},
      {&CLSID_kvWahwahPropPage, &IID_IClassFactory, S_OK},
  };
  for (const Case& c : cases) {
    // The pointer starts as a non-null dummy, so finding it null after a refusal proves that the
    // server cleared it.
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_HR(c.expected,
              TheServer().getClassObject(*c.clsid, *c.iid, reinterpret_cast<void**>(&object)));
    if (c.expected == S_OK)
      object->Release();
    else
      EXPECT_EQ(nullptr, object);
  }
}

// Takes the three things that keep the DLL loaded, a factory, an object and a lock, and drops them
// one at a time. S_FALSE must hold until the last is gone.
TEST_F(ServerTest, CanUnloadOnlyWhenNoFactoryObjectOrLockIsLeft) {
  // S_OK at the start is the baseline: an object leaked earlier in this process would already show
  // here.
  EXPECT_HR(S_OK, TheServer().canUnloadNow());
  IClassFactory* factory = nullptr;
  ASSERT_HR(S_OK, TheServer().getClassObject(CLSID_kvWahwah, IID_IClassFactory,
                                             reinterpret_cast<void**>(&factory)));
  EXPECT_HR(S_FALSE, TheServer().canUnloadNow());
  IBaseFilter* filter = nullptr;
  ASSERT_HR(S_OK,
            factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
  // The lock is taken while this factory is still there, but it must outlive the factory, since
  // the count belongs to the server.
  EXPECT_HR(S_OK, factory->LockServer(TRUE));
  factory->Release();
  EXPECT_HR(S_FALSE, TheServer().canUnloadNow());  // filter and lock
  filter->Release();
  EXPECT_HR(S_FALSE, TheServer().canUnloadNow());  // lock
  // The first factory is gone, so a second one undoes the lock. That works only because the lock
  // count is shared by all factories of the server.
  ASSERT_HR(S_OK, TheServer().getClassObject(CLSID_kvWahwah, IID_IClassFactory,
                                             reinterpret_cast<void**>(&factory)));
  factory->LockServer(FALSE);
  factory->Release();
  EXPECT_HR(S_OK, TheServer().canUnloadNow());
}

TEST_F(ServerTest, FactoryChecksArgumentsAndAggregationRequest) {
  IClassFactory* factory = nullptr;
  ASSERT_HR(S_OK, TheServer().getClassObject(CLSID_kvWahwah, IID_IClassFactory,
                                             reinterpret_cast<void**>(&factory)));
  EXPECT_HR(E_POINTER, factory->CreateInstance(nullptr, IID_IBaseFilter, nullptr));
  CountingOuter outer;  // never called: the request is refused first
  void* object = reinterpret_cast<void*>(1);
  // COM lets an aggregated object be created only through IUnknown, because the outer object needs
  // the inner's own IUnknown to control its lifetime. A request for IBaseFilter with an outer
  // object is therefore refused.
  EXPECT_HR(E_NOINTERFACE, factory->CreateInstance(&outer, IID_IBaseFilter, &object));
  // A count still at 1 shows that the refused call kept no reference on the outer object.
  EXPECT_EQ(1u, outer.count);
  EXPECT_EQ(nullptr, object);
  // This interface belongs to an input pin, not to the filter, so creation fails at the query. The
  // unload check below then shows that no filter stayed behind.
  EXPECT_HR(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IMemInputPin, &object));
  factory->Release();
  EXPECT_HR(S_OK, TheServer().canUnloadNow());
}

// Follows the outer count through aggregation. Creation leaves it at 1, the IBaseFilter face makes
// it 2, the identity query is paid back at once, and the IQvPlugInProp face makes it 3. Two
// releases bring it back to 1.
TEST_F(ServerTest, AggregatedFilterSendsEveryFaceToTheOuterObject) {
  CountingOuter outer;
  // The IUnknown returned here is the inner object's own. Unlike the other faces it is not passed
  // on to the outer object, so it is what the outer object holds and finally releases.
  ASSERT_HR(S_OK, CreateFilter(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
  EXPECT_EQ(1u, outer.count);
  IBaseFilter* filter = nullptr;
  ASSERT_HR(S_OK, outer.inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
  EXPECT_EQ(2u, outer.count);  // the face counted on the outer object
  IUnknown* identity = nullptr;
  ASSERT_HR(S_OK, filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
  // Asking a face for IUnknown must give the outer object, since a host may not see two identities
  // for one aggregate.
  EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
  identity->Release();
  IQvPlugInProp* prop = nullptr;
  ASSERT_HR(S_OK, filter->QueryInterface(IID_IQvPlugInProp, reinterpret_cast<void**>(&prop)));
  EXPECT_EQ(3u, outer.count);
  prop->Release();
  filter->Release();
  EXPECT_EQ(1u, outer.count);
  // The inner object goes last, after its faces are released. A result of 0 means that this was
  // the only reference left on it.
  EXPECT_EQ(0u, outer.inner->Release());
  EXPECT_HR(S_OK, TheServer().canUnloadNow());
}

TEST_F(ServerTest, QueryInterfaceRoutesEveryFace) {
  IBaseFilter* filter = nullptr;
  ASSERT_HR(S_OK, CreateFilter(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
  const IID* answered[] = {&IID_IQvPlugInProp,
                           &IID_ISpecifyPropertyPages,
                           &IID_IPersistStream,
                           &IID_IStaticFilterPreset,
                           &IID_IMediaParams,
                           &IID_IMediaParamInfo,
                           &IID_IMediaParamsSetUICallback,
                           &IID_IMediaParamsUICallback,
                           &IID_IBaseFilter,
                           &IID_IMediaFilter,
                           &IID_IPersist,
                           &IID_IAMovieSetup,
                           &IID_IUnknown};
  IUnknown* identity = nullptr;
  ASSERT_HR(S_OK, filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
  for (const IID* iid : answered) {
    IUnknown* face = nullptr;
    EXPECT_HR(S_OK, filter->QueryInterface(*iid, reinterpret_cast<void**>(&face)));
    // The failed query is already reported, and skipping the rest lets the loop go on to the other
    // interfaces.
    if (!face) continue;
    // Every face, the automation's included, leads back to the filter.
    IUnknown* back = nullptr;
    IBaseFilter* base = nullptr;
    EXPECT_HR(S_OK, face->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base)));
    EXPECT_EQ(filter, base);
    if (base) base->Release();
    // COM demands the same IUnknown pointer from an object's faces, and this compares it. The four
    // automation interfaces are left out of this comparison and need only lead back to
    // IBaseFilter.
    if (*iid != IID_IMediaParams && *iid != IID_IMediaParamInfo &&
        *iid != IID_IMediaParamsSetUICallback && *iid != IID_IMediaParamsUICallback) {
      face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back));
      EXPECT_EQ(identity, back);
      back->Release();
    }
    face->Release();
  }
  // Starts non-null, so the null check shows that the failed query cleared it.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_HR(E_NOINTERFACE, filter->QueryInterface(IID_IMemInputPin, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_HR(E_NOINTERFACE, filter->QueryInterface(IID_IAMFilterMiscFlags, &none));
  EXPECT_HR(E_POINTER, filter->QueryInterface(IID_IBaseFilter, nullptr));
  // The identity reference has to go first. Then the last Release returns 0 only if the loop above
  // left no reference on the filter.
  identity->Release();
  EXPECT_EQ(0u, filter->Release());
}

// The filter's count stays the same while an IMediaParams pointer is held and after it is
// released. A holder of that pointer therefore cannot rely on it to keep the filter alive, and
// this test lets it go before the filter.
TEST_F(ServerTest, AutomationFacesKeepTheirOwnCount) {
  IBaseFilter* filter = nullptr;
  ASSERT_HR(S_OK, CreateFilter(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
  const ULONG before = CountOf(filter);
  IMediaParams* params = nullptr;
  ASSERT_HR(S_OK, filter->QueryInterface(IID_IMediaParams, reinterpret_cast<void**>(&params)));
  EXPECT_EQ(before, CountOf(filter));
  params->Release();
  EXPECT_EQ(before, CountOf(filter));
  EXPECT_EQ(0u, filter->Release());
}

TEST_F(ServerTest, NewFilterHoldsTheDefaultPresetAndIsModified) {
  IQvPlugInProp* prop = nullptr;
  ASSERT_HR(S_OK, CreateFilter(nullptr, IID_IQvPlugInProp, reinterpret_cast<void**>(&prop)));
  ParamBlock block = {};
  ASSERT_HR(S_OK, prop->GetAllParams(&block));
  // The values are in parameter index order. Changing a default in the filter means changing it
  // here and in the reference model as well.
  const INT32 expected[14] = {1, 50, 784, 74, -11, 2020, 25, -20, 120, 200, 300, -200, 120, 100};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(expected[i], block.v[i]) << "parameter " << i;
  int wah = 0;
  prop->GetWah(&wah);
  EXPECT_EQ(50, wah);
  EXPECT_TRUE(prop->IsIdle());
  IPersistStream* persist = nullptr;
  ASSERT_HR(S_OK, prop->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)));
  // IsDirty answers S_OK for "changed" and S_FALSE for "unchanged", so S_OK here means that a new
  // filter has something to save.
  EXPECT_HR(S_OK, persist->IsDirty());
  persist->Release();
  WAVEFORMATEX wf = {};
  // There is no format to report until a pin is connected, and the call must say so instead of
  // returning a zeroed structure as a success.
  EXPECT_HR(VFW_E_NOT_CONNECTED, prop->GetFormat(&wf));
  EXPECT_EQ(0u, prop->Release());
}

TEST_F(ServerTest, ClassIdIsTheSameOnBothFacesAndPagesNameTheEditor) {
  IBaseFilter* filter = nullptr;
  ASSERT_HR(S_OK, CreateFilter(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
  IPersistStream* persist = nullptr;
  ASSERT_HR(S_OK, filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)));
  CLSID a = {}, b = {};
  EXPECT_HR(S_OK, filter->GetClassID(&a));
  EXPECT_HR(S_OK, persist->GetClassID(&b));
  EXPECT_TRUE(a == CLSID_kvWahwah && b == CLSID_kvWahwah);
  EXPECT_HR(E_POINTER, filter->GetClassID(nullptr));
  EXPECT_HR(E_POINTER, persist->GetClassID(nullptr));
  persist->Release();

  ISpecifyPropertyPages* pages = nullptr;
  ASSERT_HR(S_OK,
            filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages)));
  CAUUID list = {};
  ASSERT_HR(S_OK, pages->GetPages(&list));
  // This has to be fatal, since the next line reads the first element of the array.
  ASSERT_EQ(1u, list.cElems);
  EXPECT_TRUE(list.pElems[0] == CLSID_kvWahwahPropPage);
  // The array was allocated by GetPages, and under the COM rule for returned memory the caller
  // frees it.
  CoTaskMemFree(list.pElems);
  pages->Release();
  EXPECT_EQ(0u, filter->Release());
}

// Takes the editor page through its life without a property frame: create, ask for title and size,
// activate in a plain parent window, show, deactivate and release.
TEST_F(ServerTest, PageTemplateCreatesAPropertyPageWithTheProductTitle) {
  IClassFactory* factory = nullptr;
  ASSERT_HR(S_OK, TheServer().getClassObject(CLSID_kvWahwahPropPage, IID_IClassFactory,
                                             reinterpret_cast<void**>(&factory)));
  IPropertyPage* page = nullptr;
  ASSERT_HR(S_OK,
            factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)));
  factory->Release();
  PROPPAGEINFO info = {};
  ASSERT_HR(S_OK, page->GetPageInfo(&info));
  EXPECT_STREQ(L"kv:wahwah", info.pszTitle);
  CoTaskMemFree(info.pszTitle);
  // A popup that is never shown stands in for the frame's window and serves only as the parent of
  // the page.
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr,
                                nullptr, nullptr);
  // The page is given the size it asked for in its own page information.
  RECT r = {0, 0, info.size.cx, info.size.cy};
  EXPECT_HR(S_OK, page->Activate(parent, &r, FALSE));
  // The child window under the parent is the visible proof of activation. It must exist now and be
  // gone after Deactivate.
  EXPECT_NE(nullptr, GetWindow(parent, GW_CHILD));
  EXPECT_HR(S_OK, page->Show(SW_SHOW));
  EXPECT_HR(S_OK, page->Deactivate());
  EXPECT_EQ(nullptr, GetWindow(parent, GW_CHILD));
  DestroyWindow(parent);
  // A result of 0 shows that neither activation nor deactivation kept a reference on the page.
  EXPECT_EQ(0u, page->Release());
  EXPECT_HR(S_OK, TheServer().canUnloadNow());
}

}  // namespace
