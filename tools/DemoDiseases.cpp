// Demo diseases. Each record says when to see a doctor: the catalogue is a reference, not a treatment.
#include "DemoCatalogue.h"

namespace {
// Fifteen records, each given as common name, Latin name, then the four texts in DemoDisease's
// order: formuller, hSekli, uSekli, uyari. Adjacent string literals join at compile time, so a
// line break inside a word or after a space does not reach the stored text. The entries run in
// Turkish alphabetical order (İ after I, and Ö, Ş and Ü after O, S and U); fill() inserts them in
// array order, so their Ids follow the alphabet, and a new entry belongs in its alphabetical
// place.
const DemoDisease allDiseases[] = {
    {"Baş ağrısı", "Cephalalgia",
     "En sık görülen türleri gerilim tipi baş ağrısı ve migrendir. Gerilim tipi ağrı, başı bir bant gibi "
     "saran, orta şiddette bir ağrıdır; migren ise çoğunlukla tek taraflı, zonklayıcı, bulantı ve ışığa "
     "duyarlılıkla birlikte görülen ataklarla seyreder. Uykusuzluk, stres, az su içmek ve öğün atlamak "
     "ağrıyı "
     "tetikleyebilir.",
     "Gerilim tipi baş ağrısında nane yağının (%10) şakaklara ve alına sürülmesi; yatıştırıcı olarak melisa "
     "ve "
     "lavanta çayı; bulantı eşlik ediyorsa zencefil. Örnek: ince bir tabaka nane yağı şakaklara sürülür, 15 "
     "dakika sonra gerekirse tekrarlanır; gözlere değdirilmez.",
     "Ani başlayan ve hayatınızın en şiddetli baş ağrısında; ateş ve ense sertliği, konuşma bozukluğu, "
     "güçsüzlük ya da görme kaybıyla birlikte olan, kafa travmasından sonra gelişen veya giderek kötüleşen "
     "baş "
     "ağrısında hemen acil servise başvurunuz. Ağrı kesicilerin ayda 10 günden fazla kullanılması da baş "
     "ağrısı yapabilir; sık baş ağrısında doktora danışınız.",
     "Yeterli su içmek ve düzenli uyumak baş ağrısının sıklığını azaltabilir."},

    {"Boğaz ağrısı", "Pharyngitis",
     "Yutağın (farenks) iltihabıdır; çoğu virüslere bağlıdır ve bir hafta içinde kendiliğinden geçer. "
     "Yutkunurken ağrı, boğazda kuruluk ve yanma, ses kısıklığı görülebilir. Bir kısmı ise A grubu "
     "streptokok bakterisiyle olur ve antibiyotik tedavisi gerektirir.",
     "Gargara için adaçayı, kekik, papatya ya da aynısefa çayı; boğazı yumuşatmak için ıhlamur, hatmi ve "
     "ebegümeci. Örnek gargara: 1 tatlı kaşığı adaçayı bir su bardağı kaynar suda 10 dakika demlenir, "
     "ılıyınca "
     "günde 3–4 kez gargara yapılır.",
     "Yüksek ateş, bademciklerde beyaz iltihap, boyunda şişlik, yutkunamama, ağzı açamama, nefes almada "
     "güçlük ya da bir haftayı aşan ağrıda doktora başvurunuz. Tedavi edilmeyen streptokok enfeksiyonu "
     "romatizmal ateş gibi ciddi sorunlara yol açabilir.",
     "Ilık tuzlu suyla gargara yapmak ve bol sıvı almak rahatlatır."},

    {"Egzama", "Dermatitis atopica",
     "Derinin kaşıntılı, kızarık, kuru ve bazen sulanan, kabuklanan iltihabıdır. En sık türü, çocuklukta "
     "başlayan atopik egzamadır; alerjik yatkınlıkla birliktedir ve alevlenmelerle seyreder. Temas egzaması "
     "ise deterjan, nikel ya da bazı bitkiler gibi tahriş eden veya alerji yapan maddelere dokunulmasıyla "
     "oluşur.",
     "Haricen, yatıştırıcı kompres olarak papatya ve aynısefa, kaşıntı için yulaf banyosu; cildi "
     "nemlendirmek "
     "için saf bitkisel yağlar. Örnek: 2 yemek kaşığı papatya bir litre kaynar suda demlenir, soğuyunca "
     "temiz "
     "bir bezle günde 2–3 kez 10 dakika kompres yapılır.",
     "Sulanan, iltihaplanan, ateşle birlikte olan ya da yayılan egzamada doktora başvurunuz. Bitkisel "
     "ürünler, "
     "özellikle papatyagiller, egzamalı ciltte alerji yapabilir; önce küçük bir bölgede deneyiniz. Doktorun "
     "önerdiği kremleri kendi kendinize bırakmayınız.",
     "Kokusuz nemlendiriciler ve ılık (sıcak olmayan) suyla kısa banyo cildi korur."},

    {"Eklem ağrıları", "Arthralgia",
     "Bir ya da birçok eklemde ağrı, sertlik ve bazen şişlikle kendini gösteren yakınmalardır. En sık "
     "nedeni, "
     "yaşla birlikte eklem kıkırdağının aşınmasıyla gelişen kireçlenmedir (osteoartrit); romatoid artrit ve "
     "gut gibi iltihabi hastalıklar da eklem ağrısı yapar.",
     "Haricen: seyreltilmiş biberiye ya da lavanta yağıyla ovma, kantaron yağıyla masaj. Dahilen, "
     "destekleyici olarak: zerdeçal (karabiberle), zencefil, kuşburnu ve ısırgan. Örnek ovma yağı: 50 ml "
     "zeytinyağına 20 damla biberiye yağı karıştırılır, ağrıyan bölgeye günde iki kez sürülür.",
     "Eklemde ani şişlik, kızarıklık ve sıcaklık, ateş, sabahları bir saatten uzun süren tutukluk, birçok "
     "eklemi birden tutan ağrı ya da bir yaralanmadan sonra başlayan ağrıda doktora başvurunuz. Romatizmal "
     "hastalıkların tedavisini doktor düzenler; bitkiler ilaçların yerine geçmez. Zerdeçal ve zencefil kan "
     "sulandırıcılarla etkileşebilir.",
     "Fazla kilolardan kurtulmak ve düzenli, hafif egzersiz eklemleri korur."},

    {"Grip", "Influenza",
     "İnfluenza virüslerinin yol açtığı, ani başlayan yüksek ateş, titreme, kas ağrısı, baş ağrısı, "
     "halsizlik "
     "ve kuru öksürükle seyreden bulaşıcı bir solunum yolu hastalığıdır. Soğuk algınlığından daha ağır "
     "geçer; "
     "özellikle yaşlılarda, bebeklerde, hamilelerde ve kronik hastalığı olanlarda zatürre gibi ciddi "
     "sorunlara yol açabilir.",
     "Ihlamur ve mürver çiçeği (terletici), kuşburnu (C vitamini), zencefil (ısıtıcı içecek), kuru öksürükte "
     "boğazı yumuşatmak için ebegümeci ve hatmi. Bol sıvı almak için ıhlamur ve kuşburnu çayı gün boyuna "
     "yayılarak içilebilir.",
     "Nefes darlığı, göğüs ağrısı, bilinç bulanıklığı, dudaklarda morarma, üç günü aşan yüksek ateş ya da "
     "iyileşirken yeniden yükselen ateş hemen doktor muayenesi gerektirir. Risk grubundakiler hastalığın ilk "
     "günlerinde doktora başvurmalıdır; bitkisel çaylar destekleyicidir, ilaç tedavisinin yerine geçmez. "
     "Çocuklarda ateş düşürmek için aspirin kullanılmamalıdır.",
     "Risk grubundakilere her yıl sonbaharda grip aşısı önerilir."},

    {"Hazımsızlık", "Dyspepsia",
     "Yemekten sonra midenin üst kısmında dolgunluk, erken doyma, şişkinlik, gerginlik ya da yanma hissiyle "
     "kendini gösteren yakınmaların genel adıdır. Çoğu zaman belirli bir organik nedeni bulunmaz; düzensiz "
     "ve "
     "yağlı beslenme, stres, sigara ve bazı ilaçlar yakınmaları artırır.",
     "Nane, papatya, rezene, melisa, civanperçemi, karahindiba kökü, zerdeçal. Örnek karışım: eşit miktarda "
     "nane, rezene ve papatya karıştırılır; bir tatlı kaşığı bir su bardağı kaynar suda 10 dakika demlenir, "
     "yemeklerden sonra içilir.",
     "Yutma güçlüğü, kusma, kilo kaybı, kansızlık, siyah dışkı, kanlı kusma ya da 45 yaşından sonra yeni "
     "başlayan yakınmalarda mutlaka doktora başvurunuz. Nane mide yanmasını artırabilir; reflüsü olanlar "
     "dikkat etmelidir.",
     "Az ve sık yemek, akşam geç saatte ağır yemekten kaçınmak yararlıdır."},

    {"İdrar yolu enfeksiyonu", "Cystitis",
     "Mesanenin ve idrar yollarının, çoğunlukla bağırsakta yaşayan bakterilerle (en sık Escherichia coli) "
     "oluşan enfeksiyonudur. Sık ve acil idrara çıkma, idrar yaparken yanma, kasık ağrısı ve bulanık ya da "
     "kötü kokulu idrar başlıca belirtilerdir. Kadınlarda çok daha sık görülür.",
     "Tedavinin esası doktorun önereceği antibiyotiktir. Destekleyici ve koruyucu olarak: bol su, idrar "
     "söktürücü çaylar (ısırgan yaprağı, karahindiba yaprağı), tekrarlayan enfeksiyonlardan korunmada turna "
     "yemişi ürünleri. Örnek: 1 yemek kaşığı ısırgan yaprağı bir su bardağı kaynar suda 10 dakika demlenir; "
     "günde 3 bardak, bol suyla birlikte içilir.",
     "Ateş, titreme, bel ya da böğür ağrısı, bulantı-kusma, idrarda kan, hamilelik; erkeklerde ve çocuklarda "
     "görülen her idrar yolu enfeksiyonu mutlaka doktor tarafından değerlendirilmelidir. Tedavi edilmeyen "
     "enfeksiyon böbreklere ilerleyebilir. Kalp ya da böbrek yetmezliği olanlar idrar söktürücü bitkileri "
     "kullanmamalıdır.",
     "Günde en az 2 litre su içmek ve idrarı tutmamak tekrarlamayı azaltır."},

    {"İshal", "Diarrhoea",
     "Günde üç ya da daha fazla sulu veya yumuşak dışkılamadır. Çoğunlukla virüs, bakteri ya da bozuk "
     "gıdalarla oluşan enfeksiyonlara bağlıdır ve birkaç gün içinde geçer. Asıl tehlike, sıvı ve tuz "
     "kaybıyla "
     "gelişen susuzluktur; özellikle bebeklerde, çocuklarda ve yaşlılarda hızla ağırlaşabilir.",
     "En önemlisi ağızdan sıvı ve tuz tedavisidir (eczanelerde bulunan ağızdan sıvı tedavisi tozları). "
     "Destekleyici olarak tanenli bitkiler: kuru yaban mersini, keçiboynuzu unu, siyah çay; yatıştırıcı "
     "olarak "
     "papatya. Örnek: 1–2 yemek kaşığı keçiboynuzu unu yoğurda karıştırılarak yenir.",
     "Dışkıda kan ya da sümüksü madde, yüksek ateş, sürekli kusma, az idrara çıkma, ağız kuruluğu, aşırı "
     "halsizlik ya da iki günü aşan ishalde doktora başvurunuz. Bebeklerde ve küçük çocuklarda ishal "
     "beklemeden doktora gösterilmelidir. Bitkisel ürünler sıvı tedavisinin yerini tutmaz.",
     "Bol sıvı, pirinç lapası, muz ve yoğurt gibi hafif besinler tercih edilmelidir."},

    {"Kabızlık", "Obstipatio",
     "Dışkılamanın haftada üç kereden seyrek olması, dışkının sert olması, ıkınma gereksinimi ya da tam "
     "boşalamama hissidir. Lifsiz beslenme, az sıvı almak, hareketsizlik ve bazı ilaçlar en sık nedenlerdir; "
     "altta yatan hastalıklar da kabızlık yapabilir.",
     "Önce lifli beslenme ve bol su. Hacim artırıcılar: keten tohumu, karnıyarık otu (psyllium) tohum "
     "kabuğu; "
     "bunlarla birlikte bol su içilmelidir. Kısa süreli kullanım için uyarıcı müshil: sinameki yaprağı (en "
     "fazla 1–2 hafta). Örnek: 1 yemek kaşığı keten tohumu akşamları bir bardak suyla alınır.",
     "Dışkıda kan, açıklanamayan kilo kaybı, şiddetli karın ağrısı, 50 yaşından sonra yeni başlayan kabızlık "
     "ya da ishalle kabızlığın birbirini izlemesi doktor muayenesi gerektirir. Sinameki gibi uyarıcı "
     "müshiller uzun süre kullanılırsa bağırsak tembelliği ve potasyum kaybı yapar; hamilelikte ve "
     "çocuklarda "
     "doktora sormadan kullanılmaz.",
     "Günlük yürüyüş ve düzenli tuvalet alışkanlığı bağırsak hareketlerini destekler."},

    {"Kaygı ve stres", "Anxietas",
     "Günlük yaşamın zorlukları karşısında duyulan huzursuzluk, gerginlik ve endişe halidir. Çarpıntı, kas "
     "gerginliği, uyku bozukluğu, sindirim şikâyetleri ve dikkat güçlüğü eşlik edebilir. Kaygı uzun sürer ve "
     "günlük yaşamı kısıtlarsa bir kaygı bozukluğu olabilir ve tedavi gerektirir.",
     "Hafif gerginlikte melisa, lavanta, papatya, ıhlamur, şerbetçiotu. Örnek: 1 çay kaşığı melisa ve yarım "
     "çay kaşığı lavanta bir su bardağı kaynar suda 10 dakika demlenir; günde 2 bardak içilir.",
     "Kaygı günlük işlerinizi engelliyorsa, panik atakları, sürekli çökkünlük ya da kendinize zarar verme "
     "düşünceleri varsa gecikmeden doktora veya bir ruh sağlığı uzmanına başvurunuz. Sarı kantaron birçok "
     "ilaçla (antidepresanlar, doğum kontrol hapları, kan sulandırıcılar) etkileşir; doktora danışmadan "
     "kullanılmamalıdır.",
     "Düzenli egzersiz, nefes çalışmaları ve yeterli uyku stresi azaltır."},

    {"Öksürük", "Tussis",
     "Öksürük, solunum yollarını mukustan ve yabancı maddelerden temizleyen bir savunma refleksidir; kendisi "
     "bir hastalık değil, bir belirtidir. Kuru ya da balgamlı olabilir. Çoğunlukla soğuk algınlığı gibi üst "
     "solunum yolu enfeksiyonlarından sonra görülür; üç haftadan uzun süren öksürük astım, reflü, sigara "
     "etkisi ya da akciğer hastalıklarının belirtisi olabilir.",
     "Kuru öksürükte müsilajlı bitkiler: hatmi kökü (soğuk suda bekletilerek), ebegümeci, ıhlamur. Balgamlı "
     "öksürükte: kekik, meyan kökü (kısa süreli), rezene. Örnek: 1 çay kaşığı kekik bir su bardağı kaynar "
     "suda 10 dakika demlenir, bir tatlı kaşığı bal eklenerek günde 3 bardak içilir.",
     "Üç haftadan uzun süren öksürükte, kanlı balgamda, nefes darlığı, hırıltı, yüksek ateş, göğüs ağrısı ya "
     "da kilo kaybı varsa doktora başvurunuz. Bir yaşından küçük bebeklere bal verilmez. Meyan kökü yüksek "
     "tansiyonda kullanılmaz.",
     "Sigara dumanından uzak durmak ve odanın havasını nemli tutmak öksürüğü hafifletir."},

    {"Soğuk algınlığı", "Rhinopharyngitis acuta",
     "Burun ve boğazın, çoğunlukla rinovirüslerin yol açtığı, bulaşıcı ve genellikle kendiliğinden geçen bir "
     "enfeksiyonudur. Burun akıntısı, hapşırık, boğaz ağrısı, hafif öksürük ve halsizlikle başlar; "
     "belirtiler "
     "çoğu zaman 7–10 gün içinde geçer. Antibiyotiklerin virüslere etkisi yoktur; dinlenmek, bol sıvı almak "
     "ve belirtilere yönelik bakım esastır.",
     "Ihlamur çiçeği (terletici, yatıştırıcı), kuşburnu (C vitamini kaynağı), kekik ve adaçayı (boğaz için "
     "gargara), ekinezya (başlangıçta, kısa süreli), zencefil. Örnek: 1 çay kaşığı ıhlamur ve 1 yemek kaşığı "
     "ezilmiş kuşburnu ayrı ayrı hazırlanıp karıştırılır; günde 2–3 bardak sıcak içilir.",
     "39 °C'nin üzerinde ateş, nefes darlığı, göğüs ağrısı, 10 günü aşan ya da düzelip yeniden kötüleşen "
     "belirtiler, kulak ağrısı veya yüzde şiddetli ağrı varsa doktora başvurunuz. Bebekler, yaşlılar ve "
     "kronik hastalığı olanlar erkenden doktora danışmalıdır. Bitkisel ürünler tedavinin yerini tutmaz.",
     "El yıkamak ve kalabalık, kapalı ortamlardan kaçınmak bulaşmayı azaltır."},

    {"Şişkinlik", "Meteorismus",
     "Bağırsaklarda fazla gaz birikmesi ya da gazın ilerleyişinin yavaşlamasıyla karında gerginlik, "
     "dolgunluk "
     "ve bazen kramp biçiminde ağrı duyulmasıdır. Baklagiller, lahana türleri ve gazlı içecekler gibi "
     "besinler, hızlı yemek yerken hava yutmak, süt şekerine (laktoz) duyarlılık ve huzursuz bağırsak "
     "sendromu sık nedenlerdir.",
     "Gaz giderici bitkiler: rezene, anason, kimyon, nane, papatya, çörekotu, kekik. Örnek: 1 çay kaşığı "
     "ezilmiş rezene tohumu bir su bardağı kaynar suda kapağı kapalı olarak 10 dakika demlenir; yemeklerden "
     "sonra içilir.",
     "Şiddetli ya da giderek artan karın ağrısı, ateş, kusma, dışkıda kan, dışkılama alışkanlığında yeni "
     "değişiklik ya da kilo kaybı varsa doktora başvurunuz. Bebeklerin gaz sancısı için bitki çayı vermeden "
     "önce çocuk doktoruna danışınız.",
     "Yavaş yemek ve iyi çiğnemek yutulan hava miktarını azaltır."},

    {"Uykusuzluk", "Insomnia",
     "Uykuya dalmakta güçlük, gece sık uyanma ya da sabah çok erken uyanıp yeniden uyuyamama ve bunun "
     "gündüz yorgunluk, dikkat dağınıklığı ve huzursuzluğa yol açmasıdır. Stres, düzensiz uyku saatleri, "
     "kafein, yatmadan önce ekran kullanımı, ağrı ve depresyon başlıca nedenlerdir.",
     "Hafif yatıştırıcı bitkiler: melisa, lavanta, şerbetçiotu, ıhlamur, papatya, kediotu kökü. Örnek "
     "karışım: "
     "eşit miktarda melisa, lavanta ve şerbetçiotu karıştırılır; bir tatlı kaşığı bir su bardağı kaynar suda "
     "10 dakika demlenip yatmadan yarım saat önce içilir.",
     "Üç haftadan uzun süren uykusuzlukta, horlama ve uykuda nefes durması fark edildiğinde ya da gündüz "
     "uyuklama işinizi veya araç kullanmanızı etkiliyorsa doktora başvurunuz. Yatıştırıcı bitkiler uyku "
     "ilaçları ve alkolle birlikte kullanılmamalıdır; sabah uyuşukluk varsa araç kullanmayınız.",
     "Her gün aynı saatte yatıp kalkmak ve akşamları kafeinden kaçınmak uyku düzenini iyileştirir."},

    {"Ülser", "Ulcus pepticum",
     "Mide ya da onikiparmak bağırsağının iç yüzeyinde, mide asidinin etkisiyle oluşan yaradır. En sık "
     "nedenleri Helicobacter pylori bakterisi ve ağrı kesici-romatizma ilaçlarının kullanımıdır. Mide "
     "ağzında yanma tarzında, açken artan ve yemekle azalabilen ağrı tipik belirtisidir.",
     "Tedaviyi doktor düzenler (asit baskılayıcılar, gerekirse antibiyotik). Destekleyici olarak mukozayı "
     "yatıştıran bitkiler: papatya, hatmi kökü, glisirizini giderilmiş meyan kökü ürünleri. Örnek: 1 yemek "
     "kaşığı papatya bir su bardağı kaynar suda demlenir, yemekler arasında içilir.",
     "Kanlı ya da kahve telvesi gibi kusma, siyah katran renginde dışkı, ani ve şiddetli karın ağrısı acil "
     "durumdur; hemen bir sağlık kuruluşuna başvurunuz. Ülser tanısını ve tedavisini mutlaka doktor "
     "koymalıdır; "
     "bitkiler yalnızca destekleyicidir. Glisirizinli meyan kökü tansiyonu yükseltebilir.",
     "Sigara, alkol ve doktora danışmadan ağrı kesici kullanmak ülseri ağırlaştırır."},
};
} // namespace

// The span takes its size from the array at compile time and points into static storage, so it
// stays valid for the whole run; adding an entry to the array needs no change here.
std::span<const DemoDisease> DemoCatalogue::diseases() {
    return allDiseases;
}
